// Bilinear samples of a picture scaled about a point, a row of the output at
// a time: the sample point's x depends on the output column alone and its y
// on the output row alone, so the texels and weights of every column are
// worked out once for a band of rows and those of a row once for the row.
// The samples are those of FrameAccess.h (fixed point for bytes, floats for
// floats), added into a row of sums in memory order.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Effects/Transitions/FrameAccess.h"

namespace Transitions {

// Where a bilinear sample reads along one axis: the texel before the point,
// the one after it (the same at the far edge), and the share of the second
// (in 256ths for bytes).
struct AxisTap {
  int before = 0;
  int after = 0;
  int weight = 0;
  float share = 0.0f;
};

template <class Format>
struct ScaledRows {
  static constexpr bool kBytes = Format::kDepth == 4;
  using Sum = std::conditional_t<kBytes, int32_t, float>;
  // What a sum of one sample is worth as a 0..1 channel value.
  static constexpr float kUnit = kBytes ? Pixel::kInv255 / 32768.0f : 1.0f;

  // The tap at `texel` (already clamped to the texel centres) of an axis of `count` texels.
  static AxisTap TapAt(float texel, int count) {
    AxisTap tap;
    if constexpr (kBytes) {
      const int fixed = static_cast<int>(texel * 256.0f + 0.5f);
      tap.before = fixed >> 8;
      tap.weight = fixed & 255;
    } else {
      tap.before = static_cast<int>(texel);
      tap.share = texel - static_cast<float>(tap.before);
    }
    tap.after = tap.before + 1 < count ? tap.before + 1 : tap.before;
    return tap;
  }

  // Adds the samples of `f` at picture row `row` and columns `columns[0 .. width)`.
  static void Add(const Pixel::SampleFrame& f, const AxisTap& row, const AxisTap* columns, int width, Sum* sum) {
    const uint8_t* upper = f.top + row.before * f.rowStep;
    const uint8_t* lower = f.top + row.after * f.rowStep;
    for (int x = 0; x < width; ++x) {
      const AxisTap& c = columns[x];
      for (int ch = 0; ch < 4; ++ch) {
        if constexpr (kBytes) {
          const int l = (upper[4 * c.before + ch] * (256 - row.weight) + lower[4 * c.before + ch] * row.weight + 1) >> 1;
          const int r = (upper[4 * c.after + ch] * (256 - row.weight) + lower[4 * c.after + ch] * row.weight + 1) >> 1;
          sum[4 * x + ch] += l * (256 - c.weight) + r * c.weight;
        } else {
          const auto at = [](const uint8_t* p, int i, int channel) { return Pixel::LoadFloat(p + 16 * i + 4 * channel); };
          const float high = at(upper, c.before, ch) * (1.0f - c.share) + at(upper, c.after, ch) * c.share;
          const float low = at(lower, c.before, ch) * (1.0f - c.share) + at(lower, c.after, ch) * c.share;
          sum[4 * x + ch] += high * (1.0f - row.share) + low * row.share;
        }
      }
    }
  }
};

}  // namespace Transitions
