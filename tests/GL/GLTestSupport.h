// Shared pieces of the resource-manager tests: a fixture with a manager and
// its own context current, and small drawing and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/GLContext.h"
#include "Zoetra/GL/ResourceManager.h"

namespace ZoetraGL::ResourceManagerTest {

// A fresh manager; the tests hold it as the plug-in manager would.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Platform::IsGLAvailable()) << "no EGL display on Mesa's surfaceless platform: OpenGL is required";
    m_manager = new ResourceManager;
  }
  void TearDown() override {
    if (m_manager != nullptr) m_manager->Release();
  }

  ResourceManager* m_manager = nullptr;
};

// A host context of its own, current on the test's thread and announced to
// the manager (m_ctx) while the test uses it. A test may release the manager
// itself and set m_manager to null.
class HostContextTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    m_context = Platform::CreateGLContext();
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(Platform::SetCurrentGLContext(m_context));
    m_ctx = m_manager->GetContext(m_context);
    ASSERT_NE(m_ctx, nullptr);
  }
  void TearDown() override {
    if (m_manager != nullptr) m_manager->ReleaseContext(m_ctx);
    Platform::SetCurrentGLContext(nullptr);
    if (m_manager != nullptr) m_manager->Release();
    m_manager = nullptr;
    Platform::DestroyGLContext(m_context);
    ManagerTest::TearDown();
  }

  Platform::GLContextRef m_context = nullptr;
  IGLContext* m_ctx = nullptr;
};

// A manager with its own context current on the test's thread.
class ContextTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    m_ctx = m_manager->GetContext(nullptr);
    ASSERT_NE(m_ctx, nullptr) << "the manager could not make its own OpenGL context";
    ASSERT_TRUE(m_ctx->MakeCurrent());
  }
  void TearDown() override {
    if (m_ctx != nullptr) m_manager->ReleaseContext(m_ctx);
    EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
    ManagerTest::TearDown();
  }

  TextureParams Create(int width, int height, PixelFormat format, const void* pixels = nullptr, int span = 0) {
    bool ok = false;
    TextureParams tex = m_manager->CreateTexture(m_ctx, "test", width, height, format, const_cast<void*>(pixels),
                                                span, 0, &ok);
    EXPECT_EQ(ok, tex.texture != nullptr);
    return tex;
  }

  // The framebuffer SetRenderTarget binds for `tex` (0 when refused).
  GLuint RenderTargetOf(const TextureParams& tex, unsigned long samples = 0) {
    if (!m_manager->SetRenderTarget(m_ctx, &tex, samples, false, false)) return 0;
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    return static_cast<GLuint>(framebuffer);
  }

  IGLContext* m_ctx = nullptr;
};

// A frame in memory: rows of width * bytesPerPixel bytes, `span` apart
// (negative for bottom-up storage), inside a buffer of its own.
class Frame {
 public:
  Frame(int width, int height, int bytesPerPixel, int span)
      : m_width(width), m_height(height), m_bytesPerPixel(bytesPerPixel), m_span(span),
        m_storage(static_cast<size_t>(std::abs(span)) * height, 0xCD) {}

  void* Row0() {
    return m_span >= 0 ? m_storage.data() : m_storage.data() + static_cast<size_t>(-m_span) * (m_height - 1);
  }
  unsigned char* Row(int row) { return static_cast<unsigned char*>(Row0()) + static_cast<ptrdiff_t>(row) * m_span; }
  int Span() const { return m_span; }
  int RowBytes() const { return m_width * m_bytesPerPixel; }

  // Sets every pixel byte to `value`.
  void Fill(unsigned char value) {
    for (int y = 0; y < m_height; ++y) std::memset(Row(y), value, static_cast<size_t>(RowBytes()));
  }

  // Fills every pixel byte with a pattern unique to its row, column and byte.
  void FillPattern(bool asFloat) {
    for (int y = 0; y < m_height; ++y) {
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
    for (int y = 0; y < m_height; ++y) {
      if (std::memcmp(Row(y), other.Row(y), static_cast<size_t>(RowBytes())) != 0) return false;
    }
    return true;
  }

 private:
  int m_width;
  int m_height;
  int m_bytesPerPixel;
  int m_span;
  std::vector<unsigned char> m_storage;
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

}  // namespace ZoetraGL::ResourceManagerTest
