// Shared pieces of the resource-manager tests: a fixture with a manager and
// its own context current, and small drawing and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/GLContext.h"
#include "Zoetra/GL/ResourceManager.h"

namespace ZoetraGL::Testing {

// A fresh manager; the tests hold it as the plug-in manager would.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Platform::IsGLAvailable()) << "no EGL display on Mesa's surfaceless platform: OpenGL is required";
    manager_ = new ResourceManager;
  }
  void TearDown() override {
    if (manager_ != nullptr) manager_->Release();
  }

  ResourceManager* manager_ = nullptr;
};

// A manager with its own context current on the test's thread.
class ContextTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    ctx_ = manager_->GetContext(nullptr);
    ASSERT_NE(ctx_, nullptr) << "the manager could not make its own OpenGL context";
    ASSERT_TRUE(ctx_->MakeCurrent());
  }
  void TearDown() override {
    if (ctx_ != nullptr) manager_->ReleaseContext(ctx_);
    EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
    ManagerTest::TearDown();
  }

  TextureParams Create(int width, int height, PixelFormat format, const void* pixels = nullptr, int span = 0) {
    bool ok = false;
    TextureParams tex = manager_->CreateTexture(ctx_, "test", width, height, format, const_cast<void*>(pixels),
                                                span, 0, &ok);
    EXPECT_EQ(ok, tex.texture != nullptr);
    return tex;
  }

  // The framebuffer SetRenderTarget binds for `tex` (0 when refused).
  GLuint RenderTargetOf(const TextureParams& tex, unsigned long samples = 0) {
    if (!manager_->SetRenderTarget(ctx_, &tex, samples, false, false)) return 0;
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return static_cast<GLuint>(framebuffer);
  }

  IGLContext* ctx_ = nullptr;
};

// A frame in memory: rows of width * bytesPerPixel bytes, `span` apart
// (negative for bottom-up storage), inside a buffer of its own.
class Frame {
 public:
  Frame(int width, int height, int bytesPerPixel, int span)
      : width_(width), height_(height), bytesPerPixel_(bytesPerPixel), span_(span),
        storage_(static_cast<size_t>(std::abs(span)) * height, 0xCD) {}

  void* Row0() {
    return span_ >= 0 ? storage_.data() : storage_.data() + static_cast<size_t>(-span_) * (height_ - 1);
  }
  unsigned char* Row(int row) { return static_cast<unsigned char*>(Row0()) + static_cast<ptrdiff_t>(row) * span_; }
  int Span() const { return span_; }
  int RowBytes() const { return width_ * bytesPerPixel_; }

  // Fills every pixel byte with a pattern unique to its row, column and byte.
  void FillPattern(bool asFloat) {
    for (int y = 0; y < height_; ++y) {
      for (int i = 0; i < RowBytes(); i += asFloat ? 4 : 1) {
        if (asFloat) {
          const float value = static_cast<float>(y * 1000 + i) / 64.0f - 3.0f;  // negative and above 1 too
          std::memcpy(Row(y) + i, &value, 4);
        } else {
          Row(y)[i] = static_cast<unsigned char>(y * 31 + i * 7 + 1);
        }
      }
    }
  }

  // Whether the pictures (not the padding) of two frames are equal.
  bool SamePicture(Frame& other) {
    for (int y = 0; y < height_; ++y) {
      if (std::memcmp(Row(y), other.Row(y), static_cast<size_t>(RowBytes())) != 0) return false;
    }
    return true;
  }

 private:
  int width_;
  int height_;
  int bytesPerPixel_;
  int span_;
  std::vector<unsigned char> storage_;
};

// Sets an identity projection and model-view so quads are given in clip space.
inline void IdentityTransforms() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Draws a quad over the whole viewport with texture coordinates 0..1.
inline void DrawFullQuad() {
  IdentityTransforms();
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glEnd();
}

}  // namespace ZoetraGL::Testing
