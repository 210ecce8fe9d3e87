// The 8-bit rows of ScaledRows.h: the AVX2 loops against the plain ones they
// stand in for. A picture row sampled at a scale's columns and a row of taps
// mixed into output bytes must be the same bytes either way, for scales that
// magnify and shrink, centres that clamp at either edge, and widths that
// leave partial blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Effects/Transitions/ScaledRows.h"

namespace {

using Transitions::AxisTap;
using Transitions::FrameView;
namespace Pixel = Transitions::Pixel;
namespace ScaledBytes = Transitions::ScaledBytes;
using Rows = Transitions::ScaledRows<Pixel::Bgra8>;

// Channel c of texel (x, y): alpha alternates 0 and 255 (the largest steps
// between neighbours), the colours are spread over all levels.
uint8_t TexelValue(int x, int y, int c) {
  if (c == 3) return (x + y) % 2 == 0 ? 255 : 0;
  return static_cast<uint8_t>((x * 97 + y * 61 + c * 41 + x * y * 13) % 256);
}

// A width x height 8-bit frame holding TexelValue, stored with no padding, so
// that a read past a row's last texel would read the next row.
struct TestFrame {
  std::vector<uint8_t> memory;
  FrameView view;
  TestFrame(int width, int height) : memory(static_cast<size_t>(width) * height * 4) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c) memory[(static_cast<size_t>(y) * width + x) * 4 + c] = TexelValue(x, y, c);
    view = FrameView{memory.data(), width, height, width * 4, false};
  }
};

// The columns of an output `outWidth` pixels wide showing the frame scaled
// by 1 / inverse about `centre`, as Zoom lays them out.
std::vector<AxisTap> ScaledColumns(int outWidth, int frameWidth, float centre, float inverse) {
  std::vector<AxisTap> taps(static_cast<size_t>(outWidth));
  const float texels = static_cast<float>(frameWidth);
  for (int x = 0; x < outWidth; ++x) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(outWidth);
    taps[x] = Rows::TapAt(Pixel::ClampTexel((centre + (u - centre) * inverse) * texels - 0.5f, texels - 1.0f),
                          frameWidth);
  }
  return taps;
}

struct ScaleCase {
  int outWidth, frameWidth;
  float centre, inverse;
};
const ScaleCase kScales[] = {
    {200, 200, 0.5f, 1.0f},    // the picture itself: texel centres, the last block on the plain loop
    {200, 200, 0.5f, 0.999f},  // just magnified: most blocks fit their window
    {203, 200, 0.5f, 0.5f},    // twice, and a partial block at the end
    {96, 54, 0.1f, 0.37f},     // centre near the left edge: the right edge clamps
    {96, 96, 0.95f, 0.2f},     // centre near the right edge
    {61, 120, 0.5f, 0.8f},     // a frame wider than the output: blocks read more than nine texels
    {64, 64, 0.3f, 1.4f},      // a scale that shrinks, the left edge clamped
    {9, 9, 0.5f, 0.5f},        // one block and one pixel
};

// Picture rows sampled at the scale's columns: the blocks of the AVX2 loop
// and the plain loop give the same 16-bit mixes.
TEST(ScaledRows, RowsAcrossTheColumnsAreThoseOfThePlainLoop) {
  if (!ScaledBytes::Available()) GTEST_SKIP() << "no AVX2";
  for (const ScaleCase& s : kScales) {
    const TestFrame frame(s.frameWidth, 7);
    const Pixel::SampleFrame f(frame.view);
    const Rows::Columns columns = Rows::Plan(ScaledColumns(s.outWidth, s.frameWidth, s.centre, s.inverse), s.frameWidth);
    for (int row = 0; row < 7; ++row) {
      std::vector<uint16_t> plain(4 * static_cast<size_t>(s.outWidth), 1), blocks(plain.size(), 2);
      Rows::Across(f, row, columns.taps.data(), s.outWidth, plain.data());
      Rows::AcrossRow(f, row, columns, blocks.data());
      ASSERT_EQ(plain, blocks) << "width " << s.outWidth << " frame " << s.frameWidth << " centre " << s.centre
                               << " inverse " << s.inverse << " row " << row;
    }
  }
}

// Rows of taps mixed into bytes: the AVX2 loop gives what adding up the taps,
// weighing the sums and quantising one value at a time gives, with either
// picture's share nothing, and shares that take the sums past 1.
TEST(ScaledRows, MixedBytesAreThoseOfThePlainLoop) {
  if (!ScaledBytes::Available()) GTEST_SKIP() << "no AVX2";
  constexpr int kValues = 4 * 45;  // 11 steps of 16 and a rest of 4
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(0, 32640), weight(0, 255);
  std::vector<std::vector<uint16_t>> rows(16, std::vector<uint16_t>(kValues));
  for (auto& r : rows)
    for (uint16_t& v : r) v = static_cast<uint16_t>(level(random));
  struct MixCase {
    int tapsA, tapsB;
    float scaleA, scaleB;  // of a mean of the taps
  };
  const MixCase kMixes[] = {{5, 5, 0.5f, 0.5f}, {1, 1, 0.25f, 0.75f}, {5, 0, 1.0f, 0.0f},
                            {0, 5, 0.0f, 1.0f}, {8, 3, 0.7f, 0.6f}, {2, 2, 0.95f, 0.05f}};
  for (const MixCase& m : kMixes) {
    Rows::Taps a, b;
    const auto fill = [&](Rows::Taps* t, int taps, float scale, int first) {
      t->count = taps;
      t->share = taps == 0 ? 0.0f : scale * Rows::kUnit / static_cast<float>(taps);
      for (int i = 0; i < taps; ++i) {
        t->pairs[i].upper = rows[(first + 2 * i) % 16].data();
        t->pairs[i].lower = rows[(first + 2 * i + 1) % 16].data();
        t->pairs[i].row.weight = weight(random);
      }
    };
    fill(&a, m.tapsA, m.scaleA, 0);
    fill(&b, m.tapsB, m.scaleB, 5);
    Rows::MixBuffers buffers(kValues);
    std::vector<uint8_t> mixed(kValues, 1);
    Rows::MixRow(a, b, kValues, &buffers, mixed.data());
    std::vector<int32_t> sumsA(kValues), sumsB(kValues);
    Rows::SumBetween(a.pairs, a.count, kValues, sumsA.data());
    Rows::SumBetween(b.pairs, b.count, kValues, sumsB.data());
    for (int i = 0; i < kValues; ++i) {
      const float value = static_cast<float>(sumsA[i]) * a.share + static_cast<float>(sumsB[i]) * b.share;
      ASSERT_EQ(mixed[i], Pixel::Quantize(value)) << "taps " << m.tapsA << " + " << m.tapsB << " value " << i;
    }
  }
}

}  // namespace
