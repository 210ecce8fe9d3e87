// Texture storage kept for reuse: a texture made after one of its size and
// format was freed takes that storage instead of allocating, the freed name is
// gone at once, nothing of the earlier picture shows through, and kept storage
// goes with the manager or with its context's last use.
#include <gtest/gtest.h>

#include <string>

#include "GLTestSupport.h"

namespace ZoetraGL::ResourceManagerTest {
namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 11;

// Texture names alive in the current context's share group among the first few hundred.
int LiveTextureNames() {
  int live = 0;
  for (GLuint name = 1; name < 512; ++name) live += glIsTexture(name) ? 1 : 0;
  return live;
}

class TexturePoolTest : public ContextTest, public ::testing::WithParamInterface<PixelFormat> {
 protected:
  int Bpp() const { return PixelFormatDepth(GetParam()); }
  bool IsFloat() const { return IsFloatFormat(GetParam()); }

  // Whether `tex` reads back as `expected`.
  bool ReadsAs(const TextureParams& tex, Frame& expected) {
    Frame back(kWidth, kHeight, Bpp(), kWidth * Bpp());
    return m_manager->DumpTexture(m_ctx, tex, kWidth, kHeight, back.Span(), back.Row0()) && back.SamePicture(expected);
  }
};

TEST_P(TexturePoolTest, ATextureOfAFreedOnesSizeAndFormatTakesItsStorage) {
  Frame first(kWidth, kHeight, Bpp(), kWidth * Bpp());
  first.FillPattern(IsFloat());
  TextureParams tex = Create(kWidth, kHeight, GetParam(), first.Row0(), first.Span());
  ASSERT_NE(tex.texture, nullptr);
  const GLuint name = tex.texture->GetTextureName();
  m_manager->FreeTexture(tex);
  EXPECT_FALSE(glIsTexture(name)) << "the freed texture's name is gone at once";

  const int allocated = m_manager->StoragesAllocated();
  Frame second(kWidth, kHeight, Bpp(), -kWidth * Bpp());  // another picture, bottom-up
  second.FillPattern(IsFloat());
  TextureParams again = Create(kWidth, kHeight, GetParam(), second.Row0(), second.Span());
  ASSERT_NE(again.texture, nullptr);
  EXPECT_EQ(m_manager->StoragesAllocated(), allocated);
  EXPECT_TRUE(ReadsAs(again, second));

  TextureParams larger = Create(kWidth + 1, kHeight, GetParam());
  EXPECT_EQ(m_manager->StoragesAllocated(), allocated + 1) << "another size has storage of its own";
  m_manager->FreeTexture(again);
  m_manager->FreeTexture(larger);
}

TEST_P(TexturePoolTest, AnEmptyTextureOnKeptStorageReadsAsZeros) {
  Frame picture(kWidth, kHeight, Bpp(), kWidth * Bpp());
  picture.FillPattern(IsFloat());
  TextureParams tex = Create(kWidth, kHeight, GetParam(), picture.Row0(), picture.Span());
  m_manager->FreeTexture(tex);
  const int allocated = m_manager->StoragesAllocated();
  TextureParams empty = Create(kWidth, kHeight, GetParam());
  ASSERT_NE(empty.texture, nullptr);
  EXPECT_EQ(m_manager->StoragesAllocated(), allocated);
  Frame zeros(kWidth, kHeight, Bpp(), kWidth * Bpp());
  zeros.Fill(0);
  EXPECT_TRUE(ReadsAs(empty, zeros));
  m_manager->FreeTexture(empty);
}

TEST_P(TexturePoolTest, TexturesAliveAtOnceHaveStorageEach) {
  Frame a(kWidth, kHeight, Bpp(), kWidth * Bpp()), b(kWidth, kHeight, Bpp(), kWidth * Bpp());
  a.FillPattern(IsFloat());
  b.Fill(0x3C);
  TextureParams first = Create(kWidth, kHeight, GetParam(), a.Row0(), a.Span());
  m_manager->FreeTexture(first);
  TextureParams one = Create(kWidth, kHeight, GetParam(), a.Row0(), a.Span());
  TextureParams two = Create(kWidth, kHeight, GetParam(), b.Row0(), b.Span());
  EXPECT_TRUE(ReadsAs(one, a));
  EXPECT_TRUE(ReadsAs(two, b));
  m_manager->FreeTexture(one);
  m_manager->FreeTexture(two);
}

INSTANTIATE_TEST_SUITE_P(EightBitAndFloat, TexturePoolTest,
                         ::testing::Values(kPixelFormatBGRA8, kPixelFormatARGB32));

// Pooling in a context the host made.
class HostContextPoolTest : public HostContextTest {
 protected:
  void MakeAndFree() {
    bool ok = false;
    TextureParams tex = m_manager->CreateTexture(m_ctx, "test", kWidth, kHeight, kPixelFormatBGRA8, nullptr, 0, 0, &ok);
    ASSERT_TRUE(ok);
    m_manager->FreeTexture(tex);
  }
};

TEST_F(HostContextPoolTest, AnUnannouncedContextKeepsNothing) {
  MakeAndFree();
  EXPECT_EQ(LiveTextureNames(), 0) << "the host may destroy a context the manager was never told of";
}

TEST_F(HostContextPoolTest, KeptStorageGoesWithTheLastUseOfItsContext) {
  ASSERT_TRUE(m_manager->StartUsingExternalContext(m_context));
  ASSERT_TRUE(m_manager->StartUsingExternalContext(m_context));
  MakeAndFree();
  EXPECT_GT(LiveTextureNames(), 0) << "kept while the context is in use";
  ASSERT_TRUE(m_manager->FinishUsingExternalContext(m_context));
  EXPECT_GT(LiveTextureNames(), 0) << "one use remains";
  ASSERT_TRUE(m_manager->FinishUsingExternalContext(m_context));
  EXPECT_EQ(LiveTextureNames(), 0);
}

TEST_F(HostContextPoolTest, KeptStorageGoesWithTheManager) {
  ASSERT_TRUE(m_manager->StartUsingExternalContext(m_context));
  MakeAndFree();
  EXPECT_GT(LiveTextureNames(), 0);
  m_manager->ReleaseContext(m_ctx);
  m_manager->Release();
  m_manager = nullptr;
  EXPECT_EQ(LiveTextureNames(), 0);
}

}  // namespace
}  // namespace ZoetraGL::ResourceManagerTest
