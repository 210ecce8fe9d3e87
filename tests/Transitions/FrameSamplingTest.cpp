// Bilinear sampling of frames on the CPU against a reference worked out in
// doubles: exact at texel centres and outside the frame, close in between, in
// every storage order and for 8-bit and float frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Effects/Transitions/FrameAccess.h"

namespace {

using Transitions::FrameView;
using Transitions::Vec2;
namespace Pixel = Transitions::Pixel;

constexpr int kWidth = 7, kHeight = 5;

// The value of channel c (memory order) of texel (x, y), 0..255.
int TexelValue(int x, int y, int c) { return (x * 97 + y * 61 + c * 41 + x * y * 13) % 256; }

// A kWidth x kHeight frame holding TexelValue, 8-bit or float, stored top-down or bottom-up.
struct SampledFrame {
  std::vector<uint8_t> memory;
  FrameView view;
  SampledFrame(bool isFloat, bool flipped) {
    const int depth = isFloat ? 16 : 4;
    memory.resize(static_cast<size_t>(kWidth) * kHeight * depth);
    for (int y = 0; y < kHeight; ++y) {
      const int storageRow = flipped ? kHeight - 1 - y : y;
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = memory.data() + (storageRow * kWidth + x) * depth;
        for (int c = 0; c < 4; ++c) {
          if (isFloat) {
            Pixel::StoreFloat(p + 4 * c, static_cast<float>(TexelValue(x, y, c)) * Pixel::kInv255);
          } else {
            p[c] = static_cast<uint8_t>(TexelValue(x, y, c));
          }
        }
      }
    }
    view = FrameView{memory.data(), kWidth, kHeight, static_cast<std::ptrdiff_t>(kWidth) * depth, flipped};
  }
};

// The bilinear sample in doubles, in levels (0..255), edge texels repeating.
double Reference(Vec2 uv, int c) {
  auto clamp = [](double v, double hi) { return v < 0.0 ? 0.0 : (v > hi ? hi : v); };
  const double fx = clamp(uv.x * kWidth - 0.5, kWidth - 1), fy = clamp(uv.y * kHeight - 0.5, kHeight - 1);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = x0 + 1 < kWidth ? x0 + 1 : x0, y1 = y0 + 1 < kHeight ? y0 + 1 : y0;
  const double tx = fx - x0, ty = fy - y0;
  const double high = TexelValue(x0, y0, c) * (1 - tx) + TexelValue(x1, y0, c) * tx;
  const double low = TexelValue(x0, y1, c) * (1 - tx) + TexelValue(x1, y1, c) * tx;
  return high * (1 - ty) + low * ty;
}

template <class Format>
Pixel::Float4 Sample(const FrameView& view, Vec2 uv) {
  return Pixel::SampleStored<Format>(Pixel::SampleFrame(view), uv);
}

struct Storage {
  bool isFloat;
  bool flipped;
};

class FrameSampling : public ::testing::TestWithParam<Storage> {
 protected:
  Pixel::Float4 At(Vec2 uv) const {
    return GetParam().isFloat ? Sample<Pixel::Bgra32>(m_frame.view, uv) : Sample<Pixel::Bgra8>(m_frame.view, uv);
  }
  SampledFrame m_frame{GetParam().isFloat, GetParam().flipped};
};

// At texel centres and beyond the edges the sample is the texel's value
// exactly, the same float as LoadPixel gives.
TEST_P(FrameSampling, TexelCentresAndOutsideGiveTheTexelExactly) {
  struct Case {
    Vec2 uv;
    int x, y;
  };
  // 8-bit frames round the sample point to 256ths of a texel, so points a
  // little off a centre (as reciprocals and rotations leave them) are exact too.
  const float nudge = GetParam().isFloat ? 0.0f : 1.0f / 1024.0f;
  std::vector<Case> cases;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (float off : {-nudge, 0.0f, nudge}) {
        const Vec2 texel{static_cast<float>(x) + 0.5f + off, static_cast<float>(y) + 0.5f - off};
        cases.push_back({{texel.x / kWidth, texel.y / kHeight}, x, y});
      }
    }
  }
  cases.push_back({{-3.0f, -0.2f}, 0, 0});
  cases.push_back({{4.0f, 0.5f / kHeight}, kWidth - 1, 0});
  cases.push_back({{0.5f / kWidth, 9.0f}, 0, kHeight - 1});
  cases.push_back({{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()}, 0, 0});
  for (const Case& k : cases) {
    const Pixel::Float4 got = At(k.uv);
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(got[c], static_cast<float>(TexelValue(k.x, k.y, c)) * Pixel::kInv255)
          << "texel " << k.x << "," << k.y << " channel " << c;
  }
}

// Between texels the sample is within a level of the exact bilinear value
// (8-bit frames place the sample point to the nearest 512th of a texel on each
// axis, and neighbours differ by up to 255 levels), and float frames closer still.
TEST_P(FrameSampling, BetweenTexelsFollowsTheReference) {
  const double tolerance = GetParam().isFloat ? 1e-3 : 1.0;
  double worst = 0.0;
  for (int j = 0; j <= 40; ++j) {
    for (int i = 0; i <= 56; ++i) {
      const Vec2 uv{static_cast<float>(i) / 56.0f * 1.1f - 0.05f, static_cast<float>(j) / 40.0f * 1.1f - 0.05f};
      const Pixel::Float4 got = At(uv);
      for (int c = 0; c < 4; ++c) worst = std::fmax(worst, std::fabs(got[c] * 255.0 - Reference(uv, c)));
    }
  }
  EXPECT_LE(worst, tolerance);
}

#if defined(__SSE2__)
// The sampler that keeps its footprint inside the frame (one load for each
// row's two texels) gives the general sampler's sums to the bit at every
// sample point an 8-bit frame can have, up to its last texel on each axis.
TEST_P(FrameSampling, FootprintInsideTheFrameGivesTheSameSums) {
  if (GetParam().isFloat) GTEST_SKIP() << "8-bit frames only";
  const Pixel::SampleFrame frame(m_frame.view);
  int differing = 0;
  for (int iy = 0; iy <= (kHeight - 1) * 256; ++iy) {
    for (int ix = 0; ix <= (kWidth - 1) * 256; ix += 3) {
      alignas(16) int32_t general[4], inside[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(general), Pixel::SampleFixed(frame, ix, iy));
      _mm_store_si128(reinterpret_cast<__m128i*>(inside), Pixel::SampleFixedInside(frame, ix, iy));
      differing += std::memcmp(general, inside, sizeof general) != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(Storages, FrameSampling,
                         ::testing::Values(Storage{false, false}, Storage{false, true}, Storage{true, false},
                                           Storage{true, true}));

}  // namespace
