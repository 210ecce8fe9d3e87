// Uploading frames into textures and reading them back, in every pixel format
// and every row layout a frame can have.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <sys/mman.h>
#include <unistd.h>

#include "GLTestSupport.h"
#include "Zoetra/GL/PixelTransfer.h"

namespace ZoetraGL::ResourceManagerTest {
namespace {

constexpr int kWidth = 7;
constexpr int kHeight = 5;

// Row layouts of a frame, as spans for a given row size in bytes.
enum class SpanForm { kTight, kPadded, kPaddedOddBytes, kBottomUp, kBottomUpPadded };
int SpanFor(SpanForm form, int rowBytes) {
  switch (form) {
    case SpanForm::kTight: return rowBytes;
    case SpanForm::kPadded: return rowBytes + 64;
    case SpanForm::kPaddedOddBytes: return rowBytes + 3;
    case SpanForm::kBottomUp: return -rowBytes;
    case SpanForm::kBottomUpPadded: return -(rowBytes + 20);
  }
  return rowBytes;
}
const char* Name(SpanForm form) {
  switch (form) {
    case SpanForm::kTight: return "Tight";
    case SpanForm::kPadded: return "Padded";
    case SpanForm::kPaddedOddBytes: return "PaddedOddBytes";
    case SpanForm::kBottomUp: return "BottomUp";
    case SpanForm::kBottomUpPadded: return "BottomUpPadded";
  }
  return "";
}

constexpr SpanForm kAllSpanForms[] = {SpanForm::kTight, SpanForm::kPadded, SpanForm::kPaddedOddBytes,
                                      SpanForm::kBottomUp, SpanForm::kBottomUpPadded};

using TransferCase = std::tuple<PixelFormat, SpanForm>;

class TextureTransferTest : public ContextTest, public ::testing::WithParamInterface<TransferCase> {};

// Every upload layout read back into every read-back layout gives the picture exactly.
TEST_P(TextureTransferTest, UploadAndReadBackAreExact) {
  const auto [format, uploadForm] = GetParam();
  const int bpp = PixelFormatDepth(format);
  Frame source(kWidth, kHeight, bpp, SpanFor(uploadForm, kWidth * bpp));
  source.FillPattern(IsFloatFormat(format));
  TextureParams tex = Create(kWidth, kHeight, format, source.Row0(), source.Span());
  ASSERT_NE(tex.texture, nullptr);
  EXPECT_EQ(tex.format, static_cast<uint32_t>(format));
  EXPECT_EQ(tex.roiWidth, kWidth);
  EXPECT_EQ(tex.roiHeight, kHeight);
  EXPECT_EQ(tex.roiX, 0);
  EXPECT_EQ(tex.roiY, 0);
  EXPECT_FALSE(tex.flipped);
  EXPECT_FALSE(tex.premultAlpha);

  for (SpanForm readForm : kAllSpanForms) {
    Frame back(kWidth, kHeight, bpp, SpanFor(readForm, kWidth * bpp));
    ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, kWidth, kHeight, back.Span(), back.Row0())) << Name(readForm);
    EXPECT_TRUE(back.SamePicture(source)) << "read back " << Name(readForm);
  }
  const GLuint name = tex.texture->GetTextureName();
  m_manager->FreeTexture(tex);
  EXPECT_EQ(tex.texture, nullptr);
  EXPECT_FALSE(glIsTexture(name));
}

INSTANTIATE_TEST_SUITE_P(AllFormatsAndSpans, TextureTransferTest,
                         ::testing::Combine(::testing::Values(kPixelFormatBGRA8, kPixelFormatARGB8,
                                                             kPixelFormatBGRA32, kPixelFormatARGB32),
                                            ::testing::ValuesIn(kAllSpanForms)),
                         [](const ::testing::TestParamInfo<TransferCase>& info) {
                           return "Format" + std::to_string(std::get<0>(info.param)) + "_" +
                                  Name(std::get<1>(info.param));
                         });

using TextureTest = ContextTest;

TEST_F(TextureTest, ReadBackStartsAtTheRegionOfInterest) {
  for (PixelFormat format : {kPixelFormatBGRA8, kPixelFormatBGRA32}) {
    SCOPED_TRACE(format);
    const int bpp = PixelFormatDepth(format);
    Frame source(kWidth, kHeight, bpp, kWidth * bpp);
    source.FillPattern(IsFloatFormat(format));
    TextureParams tex = Create(kWidth, kHeight, format, source.Row0(), source.Span());
    TextureParams region = tex;
    region.roiX = 2;
    region.roiY = 1;
    Frame back(3, 2, bpp, -3 * bpp);
    ASSERT_TRUE(m_manager->DumpTexture(m_ctx, region, 3, 2, back.Span(), back.Row0()));
    for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(back.Row(y), source.Row(y + 1) + 2 * bpp, 3 * bpp), 0) << y;
    // A rectangle reaching past the texture is refused.
    EXPECT_FALSE(m_manager->DumpTexture(m_ctx, region, kWidth, 2, back.Span(), back.Row0()));
    m_manager->FreeTexture(tex);
  }
}

// Sets whether red and blue are exchanged by the AVX2 loops for the life of
// the object, then restores the setting.
class Avx2Setting {
 public:
  explicit Avx2Setting(bool on) : m_before(Avx2SwapEnabled()) { EnableAvx2Swap(on); }
  ~Avx2Setting() { EnableAvx2Swap(m_before); }
  Avx2Setting(const Avx2Setting&) = delete;
  Avx2Setting& operator=(const Avx2Setting&) = delete;

 private:
  bool m_before;
};

// Shaders see a texture's channels as GL_BGRA data defines them, whatever way
// the pixels travelled: the third channel in memory is red, the first blue.
// The row is long enough for the AVX2 loops' whole blocks and a remainder
// for the SSE loops, and every pixel is checked with the AVX2 loops on and off.
TEST_F(TextureTest, ChannelsAreWhatBgraDataDefines) {
  constexpr int kRowPixels = 37;
  struct Case {
    PixelFormat format;
    float scale;  // from a memory channel to the value GL reports
    bool avx2;
  };
  const Case cases[] = {
      {kPixelFormatBGRA8, 1.0f / 255, true},  {kPixelFormatARGB8, 1.0f / 255, true},
      {kPixelFormatBGRA32, 1.0f, true},       {kPixelFormatARGB32, 1.0f, true},
      {kPixelFormatBGRA8, 1.0f / 255, false}, {kPixelFormatARGB8, 1.0f / 255, false},
      {kPixelFormatBGRA32, 1.0f, false},      {kPixelFormatARGB32, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << c.format << (c.avx2 ? " AVX2" : " SSE"));
    const Avx2Setting setting(c.avx2);
    const bool isFloat = IsFloatFormat(c.format);
    const int bpp = PixelFormatDepth(c.format);
    Frame source(kRowPixels, 1, bpp, kRowPixels * bpp);
    source.FillPattern(isFloat);
    TextureParams tex = Create(kRowPixels, 1, c.format, source.Row0(), source.Span());
    ASSERT_NE(tex.texture, nullptr);
    std::vector<float> rgba(4 * kRowPixels);
    glBindTexture(GL_TEXTURE_2D, tex.texture->GetTextureName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const int memoryChannelOf[4] = {2, 1, 0, 3};
    for (int pixel = 0; pixel < kRowPixels; ++pixel) {
      for (int channel = 0; channel < 4; ++channel) {
        const int byte = pixel * bpp + memoryChannelOf[channel] * (isFloat ? 4 : 1);
        float memory = source.Row(0)[byte];
        if (isFloat) std::memcpy(&memory, source.Row(0) + byte, 4);
        EXPECT_FLOAT_EQ(rgba[4 * pixel + channel], memory * c.scale) << "pixel " << pixel << " channel " << channel;
      }
    }
    Frame back(kRowPixels, 1, bpp, kRowPixels * bpp);
    ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, kRowPixels, 1, back.Span(), back.Row0()));
    EXPECT_TRUE(back.SamePicture(source));
    m_manager->FreeTexture(tex);
  }
}

TEST_F(TextureTest, LargeBottomUpFramesAreExactAcrossRepackingBands) {
  // Rows of 4800 bytes: repacking works through several bands of rows.
  constexpr int kSide = 300;
  Frame source(kSide, kSide, 16, -(kSide * 16 + 16));
  source.FillPattern(true);
  TextureParams tex = Create(kSide, kSide, kPixelFormatARGB32, source.Row0(), source.Span());
  ASSERT_NE(tex.texture, nullptr);
  Frame back(kSide, kSide, 16, -(kSide * 16 + 4));
  ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, kSide, kSide, back.Span(), back.Row0()));
  EXPECT_TRUE(back.SamePicture(source));
  m_manager->FreeTexture(tex);
}

// Pixels in a file mapping that is cut to no bytes once mapped, as another
// process may do to a shared-memory segment: touching them raises SIGBUS.
class CutMapping {
 public:
  explicit CutMapping(size_t bytes) : m_bytes(bytes) {
    m_fd = memfd_create("cut-mapping", 0);
    if (m_fd < 0 || ftruncate(m_fd, static_cast<off_t>(bytes)) != 0) return;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (mapped == MAP_FAILED) return;
    m_pixels = mapped;
    if (ftruncate(m_fd, 0) != 0) m_pixels = nullptr;
  }
  ~CutMapping() {
    if (m_pixels) munmap(m_pixels, m_bytes);
    if (m_fd >= 0) close(m_fd);
  }
  CutMapping(const CutMapping&) = delete;
  CutMapping& operator=(const CutMapping&) = delete;
  void* Pixels() const { return m_pixels; }

 private:
  size_t m_bytes;
  int m_fd = -1;
  void* m_pixels = nullptr;
};

struct CutCase {
  const char* name;
  PixelFormat format;
  bool upload;  // else a read-back
  int padding;  // bytes after each row
};

// A transfer whose rows are cut away under it fails instead of ending the
// process, and leaves the context fit for the next transfer.
TEST_F(TextureTest, RowsCutAwayUnderATransferFailItAndTheNextTransferIsExact) {
  constexpr int kSide = 300;  // several repacking bands
  const CutCase cases[] = {
      {"8-bit upload", kPixelFormatBGRA8, true, 0},
      {"float upload", kPixelFormatARGB32, true, 0},
      {"8-bit read-back", kPixelFormatARGB8, false, 0},
      {"float read-back into rows of no whole pixels", kPixelFormatBGRA32, false, 4},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int bpp = PixelFormatDepth(c.format);
    const int span = kSide * bpp + c.padding;
    CutMapping cut(static_cast<size_t>(span) * kSide);
    ASSERT_NE(cut.Pixels(), nullptr);
    if (c.upload) {
      EXPECT_EQ(Create(kSide, kSide, c.format, cut.Pixels(), span).texture, nullptr);
    } else {
      TextureParams tex = Create(kSide, kSide, c.format);
      ASSERT_NE(tex.texture, nullptr);
      EXPECT_FALSE(m_manager->DumpTexture(m_ctx, tex, kSide, kSide, span, cut.Pixels()));
      m_manager->FreeTexture(tex);
    }

    Frame source(kSide, kSide, bpp, span);
    source.FillPattern(IsFloatFormat(c.format));
    TextureParams tex = Create(kSide, kSide, c.format, source.Row0(), source.Span());
    ASSERT_NE(tex.texture, nullptr);
    Frame back(kSide, kSide, bpp, span);
    ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, kSide, kSide, back.Span(), back.Row0()));
    EXPECT_TRUE(back.SamePicture(source));
    m_manager->FreeTexture(tex);
  }
}

TEST_F(TextureTest, EmptyTextureReadsAsZeros) {
  for (PixelFormat format : {kPixelFormatARGB8, kPixelFormatBGRA32}) {
    TextureParams tex = Create(kWidth, kHeight, format);
    ASSERT_NE(tex.texture, nullptr);
    const int bpp = PixelFormatDepth(format);
    Frame back(kWidth, kHeight, bpp, kWidth * bpp);
    ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, kWidth, kHeight, back.Span(), back.Row0()));
    for (int y = 0; y < kHeight; ++y) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(back.Row(y)), kWidth * bpp), std::string(kWidth * bpp, '\0'));
    }
    const GLuint framebuffer = RenderTargetOf(tex);
    ASSERT_NE(framebuffer, 0u);
    m_manager->SetRenderTarget(m_ctx, nullptr, 0, false, false);
    const GLuint name = tex.texture->GetTextureName();
    m_manager->FreeTexture(tex);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
  }
}

TEST_F(TextureTest, PlanesReceiveOneChannelEach) {
  const unsigned char pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  TextureParams tex = Create(2, 2, kPixelFormatBGRA8, pixels, 8);
  unsigned char planes[4][2 * 3] = {};  // rows of 3 bytes, top-down
  ASSERT_TRUE(m_manager->DumpTextureToPlanes(m_ctx, tex, 2, 2, 3, planes[0], planes[1], planes[2], planes[3]));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(planes[c][0], pixels[c]);
    EXPECT_EQ(planes[c][1], pixels[4 + c]);
    EXPECT_EQ(planes[c][3], pixels[8 + c]);
    EXPECT_EQ(planes[c][4], pixels[12 + c]);
  }
  // A bottom-up plane with only the alpha plane wanted.
  unsigned char alpha[4] = {};
  ASSERT_TRUE(m_manager->DumpTextureToPlanes(m_ctx, tex, 2, 2, -2, nullptr, nullptr, nullptr, alpha + 2));
  EXPECT_EQ(alpha[2], 4);
  EXPECT_EQ(alpha[3], 8);
  EXPECT_EQ(alpha[0], 12);
  EXPECT_EQ(alpha[1], 16);
  EXPECT_FALSE(m_manager->DumpTextureToPlanes(m_ctx, tex, 2, 2, 1, planes[0], nullptr, nullptr, nullptr));
  EXPECT_FALSE(m_manager->DumpTextureToPlanes(m_ctx, tex, 2, 2, 2, nullptr, nullptr, nullptr, nullptr));
  m_manager->FreeTexture(tex);
}

TEST_F(TextureTest, FloatPlanesCarryFloats) {
  const float pixels[4] = {-1.5f, 0.25f, 2.0f, 1.0f};
  TextureParams tex = Create(1, 1, kPixelFormatARGB32, pixels, 16);
  float planes[4] = {};
  ASSERT_TRUE(m_manager->DumpTextureToPlanes(m_ctx, tex, 1, 1, 4, &planes[0], &planes[1], &planes[2], &planes[3]));
  for (int c = 0; c < 4; ++c) EXPECT_EQ(planes[c], pixels[c]);
  m_manager->FreeTexture(tex);
}

TEST_F(TextureTest, BadRequestsMakeNoTexture) {
  const unsigned char pixels[16] = {};
  struct Case {
    const char* what;
    int width, height;
    uint32_t format;
    const void* pixels;
    int span;
  };
  const Case cases[] = {
      {"zero width", 0, 2, kPixelFormatBGRA8, nullptr, 0},
      {"negative height", 2, -1, kPixelFormatBGRA8, nullptr, 0},
      {"format without storage", 2, 2, 2, nullptr, 0},
      {"span shorter than a row", 2, 2, kPixelFormatBGRA8, pixels, 7},
      {"bottom-up span shorter than a row", 2, 2, kPixelFormatBGRA8, pixels + 8, -7},
      {"larger than GL allows", 1 << 20, 1, kPixelFormatBGRA8, nullptr, 0},
  };
  for (const Case& c : cases) {
    bool ok = true;
    TextureParams tex = m_manager->CreateTexture(m_ctx, c.what, c.width, c.height, static_cast<PixelFormat>(c.format),
                                                const_cast<void*>(c.pixels), c.span, 0, &ok);
    EXPECT_EQ(tex.texture, nullptr) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
}

TEST_F(TextureTest, ReadBackRefusesBadRequests) {
  TextureParams tex = Create(2, 2, kPixelFormatBGRA8);
  unsigned char out[64] = {};
  EXPECT_FALSE(m_manager->DumpTexture(m_ctx, tex, 2, 2, 7, out)) << "span shorter than a row";
  EXPECT_FALSE(m_manager->DumpTexture(m_ctx, tex, 2, 2, 8, nullptr));
  EXPECT_FALSE(m_manager->DumpTexture(m_ctx, tex, 0, 2, 8, out));
  TextureParams foreign = tex;
  int notATexture = 0;
  foreign.texture = reinterpret_cast<IGLTexture*>(&notATexture);
  EXPECT_FALSE(m_manager->DumpTexture(m_ctx, foreign, 2, 2, 8, out));
  m_manager->FreeTexture(foreign);  // not the manager's: ignored
  EXPECT_NE(foreign.texture, nullptr);
  m_manager->FreeTexture(tex);
}

TEST_F(TextureTest, FreeingTwiceIsHarmless) {
  TextureParams tex = Create(2, 2, kPixelFormatBGRA8);
  TextureParams copy = tex;
  m_manager->FreeTexture(tex);
  m_manager->FreeTexture(copy);  // the object is gone: the stale pointer is ignored
  m_manager->FreeTexture(tex);   // null texture: nothing to do
}

TEST_F(TextureTest, CreateTextureExSetsTheRecordFlags) {
  bool ok = false;
  TextureParams tex =
      m_manager->CreateTextureEx(m_ctx, "ex", 3, 2, kPixelFormatBGRA32, nullptr, 0, true, true, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(tex.flipped);
  EXPECT_TRUE(tex.premultAlpha);
  EXPECT_EQ(tex.texture->GetWidth(), 3);
  EXPECT_EQ(tex.texture->GetHeight(), 2);
  EXPECT_EQ(tex.texture->GetFormat(), kPixelFormatBGRA32);
  m_manager->FreeTexture(tex);
}

TEST_F(TextureTest, WrappedTextureIsReadButNotDeleted) {
  const unsigned char pixels[2 * 4] = {10, 20, 30, 40, 50, 60, 70, 80};
  GLuint own = 0;
  glGenTextures(1, &own);
  glBindTexture(GL_TEXTURE_2D, own);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);

  IGLTexture* wrapped = m_manager->WrapTexture(m_ctx, own, 2, 1, kPixelFormatBGRA8);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->GetTextureName(), own);
  TextureParams tex = {wrapped, kPixelFormatBGRA8, 2, 1, 2, 1, 0, 0, false, false};
  unsigned char back[8] = {};
  ASSERT_TRUE(m_manager->DumpTexture(m_ctx, tex, 2, 1, 8, back));
  EXPECT_EQ(std::memcmp(back, pixels, 8), 0);
  m_manager->FreeTexture(tex);
  EXPECT_TRUE(glIsTexture(own)) << "the host owns a wrapped texture";
  glDeleteTextures(1, &own);

  EXPECT_EQ(m_manager->WrapTexture(m_ctx, own, 2, 1, kPixelFormatBGRA8), nullptr) << "deleted name";
  EXPECT_EQ(m_manager->WrapTexture(m_ctx, 0, 2, 1, kPixelFormatBGRA8), nullptr);
}

TEST_F(TextureTest, WrappingLargerThanTheTextureIsRefused) {
  TextureParams tex = Create(2, 2, kPixelFormatBGRA8);
  EXPECT_EQ(m_manager->WrapTexture(m_ctx, tex.texture->GetTextureName(), 3, 2, kPixelFormatBGRA8), nullptr);
  m_manager->FreeTexture(tex);
}

}  // namespace
}  // namespace ZoetraGL::ResourceManagerTest
