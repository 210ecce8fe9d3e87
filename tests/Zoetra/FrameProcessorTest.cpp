// Pixel-exact tests of the manager's frame processor, slot by slot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Zoetra/FrameProcessor.h"
#include "Zoetra/PixelKernels.h"

namespace {

// A frame over memory of its own. `span` may be negative (bottom-up rows) or
// wider than a row; bytes outside the rows start as 0xEE so that stray writes
// show.
class TestFrame {
 public:
  TestFrame(int width, int height, int depth, uint32_t format, int span = 0)
      : m_memory(static_cast<size_t>(std::abs(span == 0 ? width * depth : span)) * height + 64, 0xEE) {
    if (span == 0) span = width * depth;
    uint8_t* base = m_memory.data() + 16;  // keeps floats aligned
    if (span < 0) base += static_cast<size_t>(-span) * (height - 1);
    params = FrameParams{base, width, height, span, depth, 0, 0, format, false, false};
  }
  // A copy owns memory of its own, with the same layout.
  TestFrame(const TestFrame& other) : params(other.params), m_memory(other.m_memory) {
    params.buffer = m_memory.data() + (static_cast<const uint8_t*>(other.params.buffer) - other.m_memory.data());
  }
  TestFrame& operator=(const TestFrame&) = delete;

  uint8_t* Pixel(int x, int y) {
    return static_cast<uint8_t*>(params.buffer) + static_cast<ptrdiff_t>(y) * params.span + x * params.depth;
  }
  float* PixelF(int x, int y) { return reinterpret_cast<float*>(Pixel(x, y)); }
  void Set8(int x, int y, std::initializer_list<int> channels) {
    int c = 0;
    for (int v : channels) Pixel(x, y)[c++] = static_cast<uint8_t>(v);
  }
  void SetF(int x, int y, std::initializer_list<float> channels) {
    int c = 0;
    for (float v : channels) PixelF(x, y)[c++] = v;
  }
  std::vector<int> Get8(int x, int y) {
    uint8_t* p = Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<float> GetF(int x, int y) {
    float* p = PixelF(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  // Fills every pixel with a pattern that differs per pixel and channel.
  void FillPattern() {
    for (int y = 0; y < params.height; ++y) {
      for (int x = 0; x < params.width; ++x) {
        for (int c = 0; c < 4; ++c) {
          const int v = (x * 37 + y * 11 + c * 71) % 256;
          if (params.depth == 4) {
            Pixel(x, y)[c] = static_cast<uint8_t>(v);
          } else {
            PixelF(x, y)[c] = static_cast<float>(v) / 255.0f;
          }
        }
      }
    }
  }
  const std::vector<uint8_t>& Memory() const { return m_memory; }

  FrameParams params;

 private:
  std::vector<uint8_t> m_memory;
};

class FrameProcessorTest : public ::testing::Test {
 protected:
  ComSmartPtr<IFrameProcessor3> processor{Zoetra::CFrameProcessor::Create()};
};

int RoundedPremultiply(int c, int a) { return static_cast<int>(std::lround(c * a / 255.0)); }
int RoundedUnpremultiply(int c, int a) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); }

TEST_F(FrameProcessorTest, AnswersEveryFrameProcessorIdentifierOnOneObject) {
  for (const _GUID* iid : {&IID_IUnknown, &IID_FrameProcessor, &IID_FrameProcessor2, &IID_FrameProcessor3}) {
    void* face = nullptr;
    ASSERT_EQ(processor->QueryInterface(*iid, &face), S_OK);
    EXPECT_EQ(face, static_cast<IUnknown*>(processor.Get()));
    static_cast<IUnknown*>(face)->Release();
  }
  void* face = reinterpret_cast<void*>(1);
  EXPECT_EQ(processor->QueryInterface(IID_Zoetra, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

// The kernel versions this processor runs: the portable loops, and the AVX2
// ones where it has AVX2. The guard puts back the version in use.
std::vector<bool> Avx2Settings() {
  if (!Zoetra::Pixels::Avx2LoopsEnabled()) return {false};
  return {true, false};
}
class Avx2Setting {
 public:
  explicit Avx2Setting(bool on) : m_before(Zoetra::Pixels::Avx2LoopsEnabled()) { Zoetra::Pixels::EnableAvx2Loops(on); }
  ~Avx2Setting() { Zoetra::Pixels::EnableAvx2Loops(m_before); }

 private:
  bool m_before;
};

// Every (colour, alpha) pair, in both channel orders, with every kernel
// version. Pixel i of the frame holds colour i % 256 and alpha (i / 256) % 256;
// the rows of 259 pixels leave a few pixels at the end of each row to the
// code that finishes rows. Premultiplying gives round(c * a / 255);
// unpremultiplying rounds too, saturates colours above alpha and keeps
// transparent black. Alpha itself never changes.
TEST_F(FrameProcessorTest, PremultiplyAndUnpremultiplyRoundEveryEightBitValue) {
  struct Case {
    const char* name;
    bool (IFrameProcessor3::*apply)(FrameParams*);
    bool premultipliedBefore;
    int (*expected)(int c, int a);
  };
  const Case cases[] = {
      {"premultiply", &IFrameProcessor3::Premultiply, false, RoundedPremultiply},
      {"unpremultiply", &IFrameProcessor3::Unpremultiply, true, RoundedUnpremultiply},
  };
  constexpr int kWidth = 259, kHeight = 254;
  auto channel = [](int i, int k, int alpha) { return k == alpha ? (i / 256) % 256 : (i + 85 * k) % 256; };
  for (bool avx2 : Avx2Settings()) {
    Avx2Setting setting(avx2);
    for (const Case& step : cases) {
      for (uint32_t format : {uint32_t{kPixelFormatBGRA8}, uint32_t{kPixelFormatARGB8}}) {
        const int alpha = format == kPixelFormatARGB8 ? 0 : 3;
        TestFrame frame(kWidth, kHeight, 4, format);
        for (int i = 0; i < kWidth * kHeight; ++i) {
          uint8_t* p = frame.Pixel(i % kWidth, i / kWidth);
          for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(channel(i, k, alpha));
        }
        frame.params.premultAlpha = step.premultipliedBefore;
        ASSERT_TRUE((processor.Get()->*step.apply)(&frame.params)) << step.name;
        EXPECT_EQ(frame.params.premultAlpha, !step.premultipliedBefore) << step.name;
        for (int i = 0; i < kWidth * kHeight; ++i) {
          const uint8_t* p = frame.Pixel(i % kWidth, i / kWidth);
          const int a = channel(i, alpha, alpha);
          for (int k = 0; k < 4; ++k) {
            const int expected = k == alpha ? a : step.expected(channel(i, k, alpha), a);
            ASSERT_EQ(p[k], expected) << step.name << (avx2 ? " AVX2" : " portable") << " format " << format
                                      << " pixel " << i << " channel " << k;
          }
        }
      }
    }
  }
}

TEST_F(FrameProcessorTest, PremultiplyAndUnpremultiplyFloatUseTheAlphaOfTheFormat) {
  struct Case {
    uint32_t format;
    std::vector<float> in, premultiplied;
  };
  const Case cases[] = {
      {kPixelFormatBGRA32, {0.5f, 1.0f, 0.25f, 0.5f}, {0.25f, 0.5f, 0.125f, 0.5f}},
      {kPixelFormatARGB32, {0.5f, 1.0f, 0.25f, 0.8f}, {0.5f, 0.5f, 0.125f, 0.4f}},
      {kPixelFormatBGRA32, {0.7f, 0.2f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    TestFrame frame(1, 1, 16, c.format);
    frame.SetF(0, 0, {c.in[0], c.in[1], c.in[2], c.in[3]});
    ASSERT_TRUE(processor->Premultiply(&frame.params));
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(frame.GetF(0, 0)[k], c.premultiplied[k]) << k;
    ASSERT_TRUE(processor->Unpremultiply(&frame.params));
    const bool transparent = c.premultiplied == std::vector<float>{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(frame.GetF(0, 0)[k], transparent ? 0.0f : c.in[k]) << k;
  }
}

TEST_F(FrameProcessorTest, SwapReversesChannelOrderFromSourceToDestinationAndInPlace) {
  TestFrame src(3, 2, 4, kPixelFormatARGB8), dst(3, 2, 4, kPixelFormatARGB8, 20);
  src.Set8(0, 0, {0xAA, 0x11, 0x22, 0x33});
  src.Set8(2, 1, {1, 2, 3, 4});
  ASSERT_TRUE(processor->SwapChannelOrder(&src.params, &dst.params));
  EXPECT_EQ(dst.Get8(0, 0), (std::vector<int>{0x33, 0x22, 0x11, 0xAA}));
  EXPECT_EQ(dst.Get8(2, 1), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(dst.params.format, uint32_t{kPixelFormatARGB8});  // left to the caller

  ASSERT_TRUE(processor->SwapChannelOrder(&src.params, &src.params));
  EXPECT_EQ(src.Get8(0, 0), (std::vector<int>{0x33, 0x22, 0x11, 0xAA}));

  TestFrame f(2, 2, 16, kPixelFormatBGRA32, -64);
  f.SetF(1, 1, {0.1f, 0.2f, 0.3f, 0.4f});
  ASSERT_TRUE(processor->SwapChannelOrder(&f.params, &f.params));
  EXPECT_EQ(f.GetF(1, 1), (std::vector<float>{0.4f, 0.3f, 0.2f, 0.1f}));
}

TEST_F(FrameProcessorTest, SwapRefusesFramesOfDifferentDepth) {
  TestFrame src(2, 2, 4, kPixelFormatARGB8), dst(2, 2, 16, kPixelFormatBGRA32);
  const std::vector<uint8_t> before = dst.Memory();
  EXPECT_FALSE(processor->SwapChannelOrder(&src.params, &dst.params));
  EXPECT_EQ(dst.Memory(), before);
}

TEST_F(FrameProcessorTest, PermuteAppliesTheOrderToEveryPixel) {
  struct Case {
    int order[4];
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{3, 2, 1, 0}, {40, 30, 20, 10}},
      {{1, 2, 3, 0}, {20, 30, 40, 10}},
      {{0, 0, 0, 3}, {10, 10, 10, 40}},
  };
  for (const Case& c : cases) {
    TestFrame frame(2, 3, 4, kPixelFormatBGRA8, -12);
    TestFrame frameF(2, 3, 16, kPixelFormatBGRA32, 48);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 2; ++x) {
        frame.Set8(x, y, {10, 20, 30, 40});
        frameF.SetF(x, y, {10, 20, 30, 40});
      }
    }
    ASSERT_TRUE(processor->PermuteChannels(&frame.params, c.order));
    ASSERT_TRUE(processor->PermuteChannels(&frameF.params, c.order));
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(frame.Get8(x, y), c.expected);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(frameF.GetF(x, y)[k], static_cast<float>(c.expected[k]));
      }
    }
  }
}

TEST_F(FrameProcessorTest, PermuteRefusesAnOrderOutsideTheFourChannels) {
  TestFrame frame(2, 2, 4, kPixelFormatBGRA8);
  frame.FillPattern();
  const std::vector<uint8_t> before = frame.Memory();
  const int bad[4] = {0, 1, 2, 4};
  EXPECT_FALSE(processor->PermuteChannels(&frame.params, bad));
  EXPECT_FALSE(processor->PermuteChannels(&frame.params, nullptr));
  EXPECT_EQ(frame.Memory(), before);
}

TEST_F(FrameProcessorTest, FillSetsOneChannelAndLeavesTheRest) {
  struct Case {
    int depth, channel, value;
    float expected;  // in 8-bit units for 8-bit frames
  };
  const Case cases[] = {
      {4, 0, 255, 255}, {4, 3, 7, 7}, {4, 1, 300, 255}, {4, 2, -5, 0}, {16, 0, 255, 1.0f}, {16, 3, 51, 0.2f},
  };
  for (const Case& c : cases) {
    TestFrame frame(3, 2, c.depth, c.depth == 4 ? kPixelFormatARGB8 : kPixelFormatARGB32, c.depth == 4 ? 16 : -64);
    frame.FillPattern();
    TestFrame original = frame;
    ASSERT_TRUE(processor->FillChannel(&frame.params, c.channel, c.value));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        for (int k = 0; k < 4; ++k) {
          if (c.depth == 4) {
            const int expected = k == c.channel ? static_cast<int>(c.expected) : original.Get8(x, y)[k];
            EXPECT_EQ(frame.Get8(x, y)[k], expected);
          } else {
            const float expected = k == c.channel ? c.expected : original.GetF(x, y)[k];
            EXPECT_FLOAT_EQ(frame.GetF(x, y)[k], expected);
          }
        }
      }
    }
  }
  TestFrame frame(1, 1, 4, kPixelFormatARGB8);
  EXPECT_FALSE(processor->FillChannel(&frame.params, 4, 255));
  EXPECT_FALSE(processor->FillChannel(&frame.params, -1, 255));
}

// Copy between spans: packed, padded, bottom-up; row k of the source always
// lands in row k of the destination and the padding is never written.
TEST_F(FrameProcessorTest, CopyMovesRowKToRowKWhateverTheSpans) {
  const int spans[][2] = {{12, 12}, {12, 20}, {-12, 12}, {16, -24}, {-16, -16}};
  for (const auto& spanPair : spans) {
    TestFrame src(3, 4, 4, kPixelFormatBGRA8, spanPair[0]), dst(3, 4, 4, kPixelFormatBGRA8, spanPair[1]);
    src.FillPattern();
    const std::vector<uint8_t> dstBefore = dst.Memory();
    ASSERT_TRUE(processor->Copy(&src.params, &dst.params));
    size_t written = 0;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(dst.Get8(x, y), src.Get8(x, y)) << spanPair[0] << "/" << spanPair[1] << " at " << x << "," << y;
      }
    }
    for (size_t i = 0; i < dst.Memory().size(); ++i) written += dst.Memory()[i] != dstBefore[i];
    EXPECT_LE(written, size_t{3 * 4 * 4}) << "bytes outside the rows were written";
  }
}

TEST_F(FrameProcessorTest, CopyCoversTheSmallerOfTheTwoFrames) {
  TestFrame src(4, 3, 4, kPixelFormatBGRA8), dst(2, 5, 4, kPixelFormatBGRA8);
  src.FillPattern();
  ASSERT_TRUE(processor->Copy(&src.params, &dst.params));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.Get8(x, y), src.Get8(x, y));
  }
  EXPECT_EQ(dst.Get8(0, 3), (std::vector<int>{0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(FrameProcessorTest, CopyConvertsBetweenEightBitAndFloat) {
  TestFrame bytes(2, 1, 4, kPixelFormatBGRA8), floats(2, 1, 16, kPixelFormatBGRA32), back(2, 1, 4, kPixelFormatBGRA8);
  bytes.Set8(0, 0, {0, 51, 255, 128});
  bytes.Set8(1, 0, {1, 2, 254, 127});
  ASSERT_TRUE(processor->Copy(&bytes.params, &floats.params));
  EXPECT_FLOAT_EQ(floats.GetF(0, 0)[1], 0.2f);
  EXPECT_FLOAT_EQ(floats.GetF(0, 0)[2], 1.0f);
  ASSERT_TRUE(processor->Copy(&floats.params, &back.params));
  EXPECT_EQ(back.Get8(0, 0), bytes.Get8(0, 0));
  EXPECT_EQ(back.Get8(1, 0), bytes.Get8(1, 0));

  floats.SetF(0, 0, {-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f});
  ASSERT_TRUE(processor->Copy(&floats.params, &back.params));
  EXPECT_EQ(back.Get8(0, 0), (std::vector<int>{0, 255, 0, 128}));
}

// Every operation refuses a frame it cannot address, and changes nothing.
TEST_F(FrameProcessorTest, MalformedFramesAreRefusedUntouched) {
  struct Case {
    const char* what;
    void (*spoil)(FrameParams&);
  };
  const Case cases[] = {
      {"null buffer", [](FrameParams& f) { f.buffer = nullptr; }},
      {"zero width", [](FrameParams& f) { f.width = 0; }},
      {"negative height", [](FrameParams& f) { f.height = -2; }},
      {"depth 3", [](FrameParams& f) { f.depth = 3; }},
      {"span shorter than a row", [](FrameParams& f) { f.span = 4; }},
      {"span shorter than a row, bottom-up", [](FrameParams& f) { f.span = -4; }},
      {"row too long", [](FrameParams& f) { f.width = 0x7FFFFFF0; }},
  };
  for (const Case& c : cases) {
    TestFrame frame(3, 3, 4, kPixelFormatBGRA8), other(3, 3, 4, kPixelFormatBGRA8);
    frame.FillPattern();
    other.FillPattern();
    const std::vector<uint8_t> before = frame.Memory(), otherBefore = other.Memory();
    FrameParams bad = frame.params;
    c.spoil(bad);
    const int order[4] = {3, 2, 1, 0};
    FloatInputRecord record{};
    EXPECT_FALSE(processor->Copy(&bad, &other.params)) << c.what;
    EXPECT_FALSE(processor->Copy(&other.params, &bad)) << c.what;
    EXPECT_FALSE(processor->SwapChannelOrder(&bad, &bad)) << c.what;
    EXPECT_FALSE(processor->FillChannel(&bad, 0, 255)) << c.what;
    EXPECT_FALSE(processor->PermuteChannels(&bad, order)) << c.what;
    EXPECT_FALSE(processor->Premultiply(&bad)) << c.what;
    EXPECT_FALSE(processor->Unpremultiply(&bad)) << c.what;
    EXPECT_FALSE(processor->ConvertR4FLToARGB32(&bad, &bad)) << c.what;
    EXPECT_FALSE(processor->ConvertARGB32ToR4FL(&bad, &bad)) << c.what;
    EXPECT_FALSE(processor->FinishFloatOutput(&bad)) << c.what;
    EXPECT_FALSE(processor->PrepareFloatInputSecondStep(&bad)) << c.what;
    EXPECT_FALSE(processor->PrepareFloatInputFirstStep(&bad, &record)) << c.what;
    EXPECT_EQ(frame.Memory(), before) << c.what;
    EXPECT_EQ(other.Memory(), otherBefore) << c.what;
  }
  EXPECT_FALSE(processor->Copy(nullptr, nullptr));
  EXPECT_FALSE(processor->Premultiply(nullptr));
}

TEST_F(FrameProcessorTest, PartlyOverlappingFramesAreRefused) {
  TestFrame frame(4, 4, 4, kPixelFormatBGRA8);
  frame.FillPattern();
  const std::vector<uint8_t> before = frame.Memory();
  FrameParams shifted = frame.params;
  shifted.buffer = frame.Pixel(0, 1);
  shifted.height = 3;
  EXPECT_FALSE(processor->Copy(&frame.params, &shifted));
  EXPECT_FALSE(processor->SwapChannelOrder(&frame.params, &shifted));
  EXPECT_EQ(frame.Memory(), before);
}

TEST_F(FrameProcessorTest, R4FLOfKnownColours) {
  struct Case {
    std::vector<float> argb, r4fl;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {1, 1, 0, 0}},
      {{0.5f, 0, 0, 0}, {0.5f, 0, 0, 0}},
      {{1, 1, 0, 0}, {1, 0.2126f, -0.2126f / 1.8556f, 0.5f}},
      {{1, 0, 0, 1}, {1, 0.0722f, 0.5f, -0.0722f / 1.5748f}},
  };
  for (const Case& c : cases) {
    TestFrame argb(1, 1, 16, kPixelFormatARGB32), r4fl(1, 1, 16, kPixelFormatARGB32);
    argb.SetF(0, 0, {c.argb[0], c.argb[1], c.argb[2], c.argb[3]});
    ASSERT_TRUE(processor->ConvertARGB32ToR4FL(&argb.params, &r4fl.params));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r4fl.GetF(0, 0)[k], c.r4fl[k], 1e-6) << k;
  }
}

TEST_F(FrameProcessorTest, R4FLRoundTripsWithinOneHundredThousandth) {
  TestFrame argb(64, 3, 16, kPixelFormatARGB32, -1100), r4fl(64, 3, 16, kPixelFormatARGB32), back(64, 3, 16, 4);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 64; ++x) {
      argb.SetF(x, y, {x / 63.0f, (x * 7 % 64) / 63.0f, (x * 13 % 64) / 63.0f, ((x + y * 21) % 64) / 63.0f});
    }
  }
  ASSERT_TRUE(processor->ConvertARGB32ToR4FL(&argb.params, &r4fl.params));
  ASSERT_TRUE(processor->ConvertR4FLToARGB32(&r4fl.params, &back.params));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 64; ++x) {
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(back.GetF(x, y)[k], argb.GetF(x, y)[k], 1e-5) << x << "," << y;
    }
  }
  // In place, both ways.
  ASSERT_TRUE(processor->ConvertARGB32ToR4FL(&argb.params, &argb.params));
  ASSERT_TRUE(processor->ConvertR4FLToARGB32(&argb.params, &argb.params));
  for (int x = 0; x < 64; ++x) {
    for (int k = 0; k < 4; ++k) ASSERT_NEAR(argb.GetF(x, 2)[k], back.GetF(x, 2)[k], 1e-6);
  }
}

TEST_F(FrameProcessorTest, R4FLNeedsFloatFrames) {
  TestFrame bytes(2, 2, 4, kPixelFormatARGB8), floats(2, 2, 16, kPixelFormatARGB32);
  EXPECT_FALSE(processor->ConvertR4FLToARGB32(&bytes.params, &floats.params));
  EXPECT_FALSE(processor->ConvertARGB32ToR4FL(&floats.params, &bytes.params));
}

TEST_F(FrameProcessorTest, FirstFloatInputStepCleansTheFrameAndReportsItsRange) {
  TestFrame frame(2, 2, 16, kPixelFormatARGB32);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  frame.SetF(0, 0, {1.0f, 0.5f, -0.25f, 2.0f});
  frame.SetF(1, 0, {1.5f, nan, 0.1f, 0.2f});
  frame.SetF(0, 1, {-0.1f, 0.3f, inf, 0.4f});
  frame.SetF(1, 1, {nan, 0.0f, 0.0f, 0.0f});
  FloatInputRecord record{};
  ASSERT_TRUE(processor->PrepareFloatInputFirstStep(&frame.params, &record));
  Zoetra::Pixels::FloatFrameRange range;
  std::memcpy(&range, record.bytes, sizeof range);
  EXPECT_EQ(range.minColour, -0.25f);
  EXPECT_EQ(range.maxColour, 2.0f);
  EXPECT_EQ(range.replaced, 3u);
  EXPECT_EQ(range.alphaClamped, 2u);
  EXPECT_EQ(frame.GetF(1, 0), (std::vector<float>{1.0f, 0.0f, 0.1f, 0.2f}));
  EXPECT_EQ(frame.GetF(0, 1), (std::vector<float>{0.0f, 0.3f, 0.0f, 0.4f}));
  EXPECT_EQ(frame.GetF(1, 1), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(processor->PrepareFloatInputFirstStep(&frame.params, nullptr));
}

TEST_F(FrameProcessorTest, FloatTransfersAreGammaTwoAndUndoEachOther) {
  for (bool premultiplied : {false, true}) {
    TestFrame frame(2, 1, 16, kPixelFormatBGRA32);
    frame.params.premultAlpha = premultiplied;
    frame.SetF(0, 0, {0.25f, 0.04f, -0.09f, 1.0f});
    frame.SetF(1, 0, {0.125f, 0.5f, 0.0f, 0.5f});
    const std::vector<float> original0 = frame.GetF(0, 0), original1 = frame.GetF(1, 0);
    ASSERT_TRUE(processor->PrepareFloatInputSecondStep(&frame.params));
    EXPECT_NEAR(frame.GetF(0, 0)[0], 0.5f, 1e-6);
    EXPECT_NEAR(frame.GetF(0, 0)[1], 0.2f, 1e-6);
    EXPECT_NEAR(frame.GetF(0, 0)[2], -0.3f, 1e-6);
    EXPECT_EQ(frame.GetF(0, 0)[3], 1.0f);
    // Half alpha: straight 0.25 -> 0.5 when premultiplied, else 0.125 -> sqrt(0.125).
    EXPECT_NEAR(frame.GetF(1, 0)[0], premultiplied ? 0.25f : std::sqrt(0.125f), 1e-6);
    ASSERT_TRUE(processor->FinishFloatOutput(&frame.params));
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(frame.GetF(0, 0)[k], original0[k], 1e-6);
      EXPECT_NEAR(frame.GetF(1, 0)[k], original1[k], 1e-6);
    }
  }
  TestFrame bytes(1, 1, 4, kPixelFormatBGRA8);
  EXPECT_FALSE(processor->FinishFloatOutput(&bytes.params));
  EXPECT_FALSE(processor->PrepareFloatInputSecondStep(&bytes.params));
}

// Float values where a vector loop could part from the portable one: both
// zeros, alpha 0 and 1, denormals, the extremes, infinities and NaNs.
std::vector<float> EdgeFloats() {
  using Limits = std::numeric_limits<float>;
  return {0.0f,
          -0.0f,
          1.0f,
          -1.0f,
          0.5f,
          0.25f,
          1.5f,
          -0.75f,
          2.0f,
          Limits::denorm_min(),
          -Limits::denorm_min(),
          Limits::min(),
          Limits::max(),
          -Limits::max(),
          1e-30f,
          Limits::infinity(),
          -Limits::infinity(),
          Limits::quiet_NaN(),
          -Limits::quiet_NaN()};
}

// A float frame whose pixels run through every (colour, alpha) pair of the
// edge values, the three colour channels offset from each other; rows of 23
// pixels leave tails to the portable loop.
TestFrame EdgeFrame(uint32_t format) {
  const std::vector<float> values = EdgeFloats();
  const int n = static_cast<int>(values.size());
  const int alpha = IsAlphaFirstFormat(format) ? 0 : 3;
  constexpr int kWidth = 23;
  TestFrame frame(kWidth, (n * n + kWidth - 1) / kWidth, 16, format);
  for (int i = 0; i < kWidth * frame.params.height; ++i) {
    float* p = frame.PixelF(i % kWidth, i / kWidth);
    for (int k = 0; k < 4; ++k) p[k] = values[(k == alpha ? i / n : i + 5 * k) % n];
  }
  return frame;
}

// The bytes of a float frame's memory with the sign bit of every NaN cleared.
// Which of two NaN operands an addition passes on follows the compiler's
// order of operands, which GCC and Clang choose differently, so the sign of
// a NaN made from two is no part of a result.
std::vector<uint8_t> NaNSignsCleared(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float v;
    std::memcpy(&v, &bytes[i], 4);
    if (std::isnan(v)) bytes[i + 3] &= 0x7F;  // little-endian: the sign is in the last byte
  }
  return bytes;
}

// The bytes of a frame after `step`, run with the AVX2 loops on or off.
std::vector<uint8_t> AfterStep(IFrameProcessor3* processor, bool avx2, const TestFrame& input,
                               bool (*step)(IFrameProcessor3*, FrameParams*, std::vector<uint8_t>* extra)) {
  Avx2Setting setting(avx2);
  TestFrame frame = input;
  std::vector<uint8_t> extra;
  EXPECT_TRUE(step(processor, &frame.params, &extra));
  std::vector<uint8_t> bytes = NaNSignsCleared(frame.Memory());
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  return bytes;
}

// The first float input step, its range record appended to the frame's bytes.
bool FirstStepWithRecord(IFrameProcessor3* processor, FrameParams* frame, std::vector<uint8_t>* extra) {
  FloatInputRecord record{};
  const bool ok = processor->PrepareFloatInputFirstStep(frame, &record);
  extra->assign(record.bytes, record.bytes + sizeof record.bytes);
  return ok;
}

// Runs a two-frame slot from `frame` into a new float frame whose bytes go to
// `extra`.
bool IntoFloatFrame(FrameParams* frame, std::vector<uint8_t>* extra,
                    bool (IFrameProcessor::*slot)(FrameParams*, FrameParams*), IFrameProcessor3* processor) {
  TestFrame out(frame->width, frame->height, 16, frame->format);
  const bool ok = (processor->*slot)(frame, &out.params);
  *extra = NaNSignsCleared(out.Memory());
  return ok;
}

// Every slot with a hand-written AVX2 loop gives the portable loop's bytes on
// the edge values, in both channel orders (the first float input step's range
// record included).
TEST_F(FrameProcessorTest, Avx2LoopsGiveThePortableBytesOnEdgeValues) {
  if (Avx2Settings().size() < 2) GTEST_SKIP() << "this processor runs the portable loops only";
  using Step = bool (*)(IFrameProcessor3*, FrameParams*, std::vector<uint8_t>*);
  struct Case {
    const char* name;
    Step step;
  };
  const Case cases[] = {
      {"premultiply", [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) { return p->Premultiply(f); }},
      {"unpremultiply", [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) { return p->Unpremultiply(f); }},
      {"permute",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) {
         const int order[4] = {2, 0, 3, 3};
         return p->PermuteChannels(f, order);
       }},
      {"encode",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) { return p->PrepareFloatInputSecondStep(f); }},
      {"encode premultiplied",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) {
         f->premultAlpha = true;
         return p->PrepareFloatInputSecondStep(f);
       }},
      {"decode", [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) { return p->FinishFloatOutput(f); }},
      {"decode premultiplied",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) {
         f->premultAlpha = true;
         return p->FinishFloatOutput(f);
       }},
      {"first input step", FirstStepWithRecord},
      {"to 8-bit",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>* extra) {
         TestFrame bytes(f->width, f->height, 4, kPixelFormatBGRA8);
         const bool ok = p->Copy(f, &bytes.params);
         *extra = bytes.Memory();
         return ok;
       }},
      {"swap",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>* extra) {
         return IntoFloatFrame(f, extra, &IFrameProcessor3::SwapChannelOrder, p);
       }},
      {"to R4FL",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>* extra) {
         return IntoFloatFrame(f, extra, &IFrameProcessor3::ConvertARGB32ToR4FL, p);
       }},
      {"from R4FL",
       [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>* extra) {
         return IntoFloatFrame(f, extra, &IFrameProcessor3::ConvertR4FLToARGB32, p);
       }},
      {"fill", [](IFrameProcessor3* p, FrameParams* f, std::vector<uint8_t>*) { return p->FillChannel(f, 2, 51); }},
  };
  for (uint32_t format : {uint32_t{kPixelFormatBGRA32}, uint32_t{kPixelFormatARGB32}}) {
    const TestFrame input = EdgeFrame(format);
    for (const Case& c : cases) {
      EXPECT_EQ(AfterStep(processor.Get(), true, input, c.step), AfterStep(processor.Get(), false, input, c.step))
          << c.name << " format " << format;
    }
  }
}

// -0 and +0 compare equal, so the range keeps the first zero met when zero is
// the smallest (or largest) colour. Frames of zeros of both signs among one
// other value, in many orders, give the portable loop's record.
TEST_F(FrameProcessorTest, Avx2FirstInputStepKeepsTheFirstZeroExtreme) {
  if (Avx2Settings().size() < 2) GTEST_SKIP() << "this processor runs the portable loops only";
  for (float other : {0.5f, -0.5f}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      TestFrame input(9, 3, 16, kPixelFormatBGRA32);
      uint32_t state = seed;
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 9; ++x) {
          for (int k = 0; k < 3; ++k) {
            state = state * 1103515245u + 12345u;
            const uint32_t pick = (state >> 16) % 3;
            input.PixelF(x, y)[k] = pick == 0 ? 0.0f : pick == 1 ? -0.0f : other;
          }
          input.PixelF(x, y)[3] = 1.0f;
        }
      }
      EXPECT_EQ(AfterStep(processor.Get(), true, input, FirstStepWithRecord),
                AfterStep(processor.Get(), false, input, FirstStepWithRecord))
          << "seed " << seed << " other " << other;
    }
  }
}

// The 8-bit permutation keeps each pixel's bytes together, on every row
// length around the loops' block size.
TEST_F(FrameProcessorTest, Avx2PermutationGivesThePortableBytes) {
  if (Avx2Settings().size() < 2) GTEST_SKIP() << "this processor runs the portable loops only";
  const int order[4] = {1, 3, 0, 3};
  for (int width = 1; width <= 20; ++width) {
    TestFrame input(width, 2, 4, kPixelFormatBGRA8);
    input.FillPattern();
    auto permuted = [&](bool avx2) {
      Avx2Setting setting(avx2);
      TestFrame frame = input;
      EXPECT_TRUE(processor->PermuteChannels(&frame.params, order));
      return frame.Memory();
    };
    EXPECT_EQ(permuted(true), permuted(false)) << "width " << width;
  }
}

// A large bottom-up frame gives the same result as the kernel run row by row.
TEST_F(FrameProcessorTest, LargeFramesMatchTheRowByRowResult) {
  TestFrame frame(1000, 700, 4, kPixelFormatARGB8, -4004), expected(1000, 700, 4, kPixelFormatARGB8, -4004);
  frame.FillPattern();
  expected.FillPattern();
  ASSERT_TRUE(processor->Premultiply(&frame.params));
  for (int y = 0; y < 700; ++y) Zoetra::Pixels::Premultiply8(expected.Pixel(0, y), 1000, 0);
  EXPECT_EQ(frame.Memory(), expected.Memory());

  TestFrame copy(1000, 700, 4, kPixelFormatARGB8);
  ASSERT_TRUE(processor->Copy(&frame.params, &copy.params));
  for (int y = 0; y < 700; y += 99) EXPECT_EQ(std::memcmp(copy.Pixel(0, y), frame.Pixel(0, y), 4000), 0) << y;
}

}  // namespace
