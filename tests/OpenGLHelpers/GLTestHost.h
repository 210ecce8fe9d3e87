// Shared set-up of the GL helper tests: a host built on VideoHostGL over a real
// resource manager, a session on the manager's own context, texture helpers,
// and a check that nothing GL was left behind.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "Common/ComSupport.h"
#include "Common/OpenGLHelpers/PlainGLHost.h"
#include "Common/OpenGLHelpers/VideoHostGL.h"
#include "Platform/GLContext.h"
#include "Zoetra/GL/ResourceManager.h"

namespace GLTest {

// The smallest GPU host: VideoHostGL with the host slots an effect may call.
class TestGLHost : public PlainGLHost {
 public:
  TestGLHost() : PlainGLHost("GL helper tests") {}
};

// One 8-bit picture in memory, tightly packed, top row first.
struct Picture8 {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  Picture8(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4) {}
  uint8_t* Pixel(int x, int y) { return &bytes[(static_cast<size_t>(y) * width + x) * 4]; }
  FrameParams Frame(uint32_t format, bool premult = false) {
    FrameParams f{};
    f.buffer = bytes.data();
    f.width = width;
    f.height = height;
    f.span = width * 4;
    f.depth = 4;
    f.format = format;
    f.premultAlpha = premult;
    return f;
  }
};

// One float picture in memory, tightly packed.
struct PictureF {
  int width = 0, height = 0;
  std::vector<float> values;
  PictureF(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h * 4) {}
  FrameParams Frame(uint32_t format, bool premult = false) {
    FrameParams f{};
    f.buffer = values.data();
    f.width = width;
    f.height = height;
    f.span = width * 16;
    f.depth = 16;
    f.format = format;
    f.premultAlpha = premult;
    return f;
  }
};

// A host over a fresh resource manager with a session open on the manager's
// own context. Fails the test loudly when no OpenGL context can be made.
class GLHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Platform::IsGLAvailable()) << "no EGL display: OpenGL is required for these tests";
    m_rm = new ZoetraGL::ResourceManager();
    m_host = new TestGLHost();
    m_host->SetRManagerGL(m_rm);
    m_ctx = m_host->BeginOpenGL(VideoHostGL::GLSessionInfo{}, true);
    ASSERT_NE(m_ctx, nullptr) << "the resource manager gave no GL context";
  }

  void TearDown() override {
    for (TextureParams& tex : m_textures) m_host->FreeTexture(tex);
    m_textures.clear();
    m_rm->DropKeptObjects();
    if (m_ctx) ExpectNothingLeft();
    if (m_host) {
      m_host->EndOpenGL(m_ctx, VideoHostGL::GLSessionInfo{}, true);
      m_host->Release();
    }
    if (m_rm) m_rm->Release();
  }

  // No texture, framebuffer, program or shader name is alive in the context.
  static void ExpectNothingLeft() {
    for (GLuint name = 1; name < 512; ++name) {
      EXPECT_FALSE(glIsTexture(name)) << "texture " << name << " left";
      EXPECT_FALSE(glIsFramebuffer(name)) << "framebuffer " << name << " left";
      EXPECT_FALSE(glIsProgram(name)) << "program " << name << " left";
      EXPECT_FALSE(glIsShader(name)) << "shader " << name << " left";
    }
  }

  // A texture made through the host, freed at the end of the test.
  TextureParams& MakeTexture(int width, int height, uint32_t format, const void* pixels = nullptr, int span = 0,
                             bool premult = false, bool flipped = false) {
    TextureParams tex{};
    bool ok = false;
    EXPECT_TRUE(m_host->CreateTexture(m_ctx, &tex, nullptr, width, height, static_cast<PixelFormat>(format),
                                      const_cast<void*>(pixels), span, &ok));
    tex.premultAlpha = premult;
    tex.flipped = flipped;
    m_textures.push_back(tex);
    return m_textures.back();
  }
  TextureParams& Upload(Picture8& picture, uint32_t format, bool premult = false, bool flipped = false) {
    return MakeTexture(picture.width, picture.height, format, picture.bytes.data(), picture.width * 4, premult,
                       flipped);
  }
  TextureParams& Upload(PictureF& picture, uint32_t format, bool premult = false) {
    return MakeTexture(picture.width, picture.height, format, picture.values.data(), picture.width * 16, premult);
  }
  Picture8 Read8(const TextureParams& tex) {
    Picture8 picture(tex.width, tex.height);
    EXPECT_TRUE(m_host->DumpTexture(m_ctx, tex, tex.width, tex.height, tex.width * 4, picture.bytes.data()));
    return picture;
  }
  PictureF ReadF(const TextureParams& tex) {
    PictureF picture(tex.width, tex.height);
    EXPECT_TRUE(m_host->DumpTexture(m_ctx, tex, tex.width, tex.height, tex.width * 16, picture.values.data()));
    return picture;
  }

  ZoetraGL::ResourceManager* m_rm = nullptr;
  TestGLHost* m_host = nullptr;
  IGLContext* m_ctx = nullptr;
  std::deque<TextureParams> m_textures;  // stable references for the tests
};

// A picture whose pixels cover many colour and alpha combinations.
// Alpha lies at byte `alphaIndex` of each pixel (3 for B-first, 0 for A-first).
inline Picture8 Pattern8(int width, int height, bool premultiplied, int alphaIndex = 3) {
  Picture8 p(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.Pixel(x, y);
      const int a = (x * 37 + y * 11) % 256;
      for (int c = 0, colour = 0; c < 4; ++c) {
        if (c == alphaIndex) continue;
        int v = (x * 53 + y * 29 + (colour++) * 91) % 256;
        if (premultiplied) v = v * a / 255;
        px[c] = static_cast<uint8_t>(v);
      }
      px[alphaIndex] = static_cast<uint8_t>(a);
    }
  }
  return p;
}

}  // namespace GLTest
