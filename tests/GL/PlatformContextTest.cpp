// The EGL contexts that stand in for CGL contexts.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Platform/GLContext.h"
#include "Zoetra/GL/GLState.h"

namespace {

class PlatformContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Platform::IsGLAvailable()) << "no EGL display on Mesa's surfaceless platform: OpenGL is required";
    ASSERT_EQ(Platform::GetCurrentGLContext(), nullptr);
  }
};

TEST_F(PlatformContextTest, ContextIsDesktopCompatibilityOpenGL) {
  Platform::GLContextRef context = Platform::CreateGLContext();
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(Platform::SetCurrentGLContext(context));
  EXPECT_EQ(Platform::GetCurrentGLContext(), context);

  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_EQ(version.find("OpenGL ES"), std::string::npos) << version;
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major >= 3) {
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0) << "fixed-function OpenGL is needed";
  }
  // Fixed-function calls work: the matrix stack answers what was loaded.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(2, 0, 0);
  GLfloat matrix[16] = {};
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
  EXPECT_EQ(matrix[12], 2.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  EXPECT_TRUE(Platform::SetCurrentGLContext(nullptr));
  EXPECT_EQ(Platform::GetCurrentGLContext(), nullptr);
  Platform::DestroyGLContext(context);
  EXPECT_FALSE(Platform::IsGLContext(context));
}

TEST_F(PlatformContextTest, SharedContextSeesTextures) {
  Platform::GLContextRef first = Platform::CreateGLContext();
  Platform::GLContextRef second = Platform::CreateGLContext(first);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(Platform::SetCurrentGLContext(first));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glFinish();
  ASSERT_TRUE(Platform::SetCurrentGLContext(second));
  EXPECT_TRUE(glIsTexture(texture));
  glDeleteTextures(1, &texture);
  Platform::SetCurrentGLContext(nullptr);
  Platform::DestroyGLContext(second);
  Platform::DestroyGLContext(first);
}

TEST_F(PlatformContextTest, ContextIsCurrentOnOneThreadAtATime) {
  Platform::GLContextRef context = Platform::CreateGLContext();
  ASSERT_TRUE(Platform::SetCurrentGLContext(context));
  bool otherThreadGotIt = true;
  std::thread([&] { otherThreadGotIt = Platform::SetCurrentGLContext(context); }).join();
  EXPECT_FALSE(otherThreadGotIt);
  Platform::SetCurrentGLContext(nullptr);
  std::thread([&] {
    otherThreadGotIt = Platform::SetCurrentGLContext(context);
    Platform::SetCurrentGLContext(nullptr);
  }).join();
  EXPECT_TRUE(otherThreadGotIt);
  Platform::DestroyGLContext(context);
}

TEST_F(PlatformContextTest, UnknownHandlesAreNotContexts) {
  int notAContext = 0;
  EXPECT_FALSE(Platform::IsGLContext(nullptr));
  EXPECT_FALSE(Platform::IsGLContext(&notAContext));
}

}  // namespace
