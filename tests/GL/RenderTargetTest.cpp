// Drawing into textures through the manager's render targets.
#include <gtest/gtest.h>

#include <vector>

#include "GLTestSupport.h"

namespace ZoetraGL::ResourceManagerTest {
namespace {

using RenderTargetTest = ContextTest;

TEST_F(RenderTargetTest, DrawingFillsTheRegionOfInterestOnly) {
  TextureParams tex = Create(8, 6, kPixelFormatBGRA8);
  tex.roiX = 2;
  tex.roiY = 1;
  tex.roiWidth = 4;
  tex.roiHeight = 3;
  const GLuint framebuffer = RenderTargetOf(tex);
  ASSERT_NE(framebuffer, 0u);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 2);
  EXPECT_EQ(viewport[1], 1);
  EXPECT_EQ(viewport[2], 4);
  EXPECT_EQ(viewport[3], 3);

  glColor4f(1.0f, 0.0f, 0.0f, 1.0f);  // red: B, G, R, A bytes 0, 0, 255, 255
  DrawFullQuad();
  ASSERT_TRUE(m_manager->SetRenderTarget(m_ctx, nullptr, 0, false, false));
  GLint bound = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);

  TextureParams whole = tex;
  whole.roiX = whole.roiY = 0;
  std::vector<unsigned char> pixels(8 * 6 * 4);
  ASSERT_TRUE(m_manager->DumpTexture(m_ctx, whole, 8, 6, 8 * 4, pixels.data()));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      const unsigned char* p = &pixels[(y * 8 + x) * 4];
      EXPECT_EQ(p[2], inside ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[0], 0);
    }
  }
  const GLuint name = tex.texture->GetTextureName();
  m_manager->FreeTexture(tex);
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

TEST_F(RenderTargetTest, RegionOutsideTheTextureIsRefused) {
  TextureParams tex = Create(4, 4, kPixelFormatBGRA8);
  TextureParams bad = tex;
  bad.roiX = 2;
  EXPECT_FALSE(m_manager->SetRenderTarget(m_ctx, &bad, 0, false, false));
  bad = tex;
  bad.roiHeight = 0;
  EXPECT_FALSE(m_manager->SetRenderTarget(m_ctx, &bad, 0, false, false));
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  EXPECT_FALSE(m_manager->SetRenderTarget(m_ctx, &tex, static_cast<unsigned long>(maxSamples) * 2, false, false))
      << "more samples than GL offers";
  EXPECT_FALSE(m_manager->DumpMultisampledRT(m_ctx, &tex)) << "no multisampled target was made";
  m_manager->FreeTexture(tex);
}

TEST_F(RenderTargetTest, FloatTargetKeepsValuesOutsideZeroToOne) {
  TextureParams tex = Create(2, 2, kPixelFormatBGRA32);
  ASSERT_NE(RenderTargetOf(tex), 0u);
  // A clear colour is not clamped for float targets.
  glClearColor(2.5f, -0.75f, 0.125f, 3.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  m_manager->SetRenderTarget(m_ctx, nullptr, 0, false, false);
  float pixels[2 * 2 * 4] = {};
  ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, 2, 2, 32, pixels));
  EXPECT_EQ(pixels[0], 0.125f);  // B
  EXPECT_EQ(pixels[1], -0.75f);  // G
  EXPECT_EQ(pixels[2], 2.5f);    // R
  EXPECT_EQ(pixels[3], 3.0f);    // A
  m_manager->FreeTexture(tex);
}

TEST_F(RenderTargetTest, MultisampledTargetResolvesIntoTheTexture) {
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  ASSERT_GE(maxSamples, 2) << "multisampling is expected of every OpenGL 3 implementation";
  constexpr int kSize = 16;
  TextureParams tex = Create(kSize, kSize, kPixelFormatBGRA8);
  const GLuint multisampled = RenderTargetOf(tex, 4 <= maxSamples ? 4 : maxSamples);
  ASSERT_NE(multisampled, 0u);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_GE(samples, 2);

  // A triangle over the lower-left half: pixels on the diagonal are partly covered.
  IdentityTransforms();
  glColor4f(1, 1, 1, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(-1, 1);
  glEnd();

  std::vector<unsigned char> pixels(kSize * kSize * 4, 0xCD);
  ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, kSize, kSize, kSize * 4, pixels.data()));
  EXPECT_EQ(pixels[0], 0) << "drawing goes to the multisampled buffer until it is resolved";

  ASSERT_TRUE(m_manager->DumpMultisampledRT(m_ctx, &tex));
  ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, kSize, kSize, kSize * 4, pixels.data()));
  int full = 0;
  int partial = 0;
  for (int i = 0; i < kSize * kSize; ++i) {
    const unsigned char red = pixels[i * 4 + 2];
    if (red == 255) ++full;
    if (red > 0 && red < 255) ++partial;
  }
  EXPECT_EQ(pixels[2], 255) << "the corner pixel is inside the triangle";
  EXPECT_GT(full, kSize * kSize / 3);
  EXPECT_GT(partial, 0) << "edge pixels are blends of samples";

  m_manager->SetRenderTarget(m_ctx, nullptr, 0, false, false);
  m_manager->FreeTexture(tex);
  EXPECT_FALSE(glIsFramebuffer(multisampled));
}

}  // namespace
}  // namespace ZoetraGL::ResourceManagerTest
