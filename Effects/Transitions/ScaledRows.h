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

  // Channel `channel` of one row's sample at `tap`, as a 0..1 value.
  static float Along(const uint8_t* row, const AxisTap& tap, int channel) {
    if constexpr (kBytes) {
      return static_cast<float>(row[4 * tap.before + channel] * (256 - tap.weight) + row[4 * tap.after + channel] * tap.weight) *
             (Pixel::kInv255 / 256.0f);
    } else {
      return Mix(Pixel::LoadFloat(row + 16 * tap.before + 4 * channel), Pixel::LoadFloat(row + 16 * tap.after + 4 * channel),
                 tap.share);
    }
  }

  // The two picture rows of a tap mixed first, then the columns, as the samples mix them.
  using Blend = std::conditional_t<kBytes, uint16_t, float>;

  // The columns [first, last] that taps at `columns[0 .. width)` read.
  struct ColumnSpan {
    int first = 0;
    int last = 0;
  };
  static ColumnSpan SpanOf(const AxisTap* columns, int width) {
    ColumnSpan span{columns[0].before, columns[0].after};
    for (int x = 1; x < width; ++x) {
      span.first = columns[x].before < span.first ? columns[x].before : span.first;
      span.last = columns[x].after > span.last ? columns[x].after : span.last;
    }
    return span;
  }

  // Adds the samples of `f` at picture row `row` and columns `columns[0 ..
  // width)`, which read `span`; `blended` holds 4 values a column of `f`.
  static void Add(const Pixel::SampleFrame& f, const AxisTap& row, const AxisTap* columns, ColumnSpan span, int width,
                  Blend* blended, Sum* sum) {
    const uint8_t* upper = f.top + row.before * f.rowStep;
    const uint8_t* lower = f.top + row.after * f.rowStep;
    for (int i = 4 * span.first; i < 4 * (span.last + 1); ++i) {
      if constexpr (kBytes) {
        blended[i] = static_cast<uint16_t>((upper[i] * (256 - row.weight) + lower[i] * row.weight + 1) >> 1);
      } else {
        blended[i] = Pixel::LoadFloat(upper + 4 * i) * (1.0f - row.share) + Pixel::LoadFloat(lower + 4 * i) * row.share;
      }
    }
    for (int x = 0; x < width; ++x) {
      const AxisTap& c = columns[x];
      const Blend* left = blended + 4 * c.before;
      const Blend* right = blended + 4 * c.after;
      for (int ch = 0; ch < 4; ++ch) {
        if constexpr (kBytes) {
          sum[4 * x + ch] += left[ch] * (256 - c.weight) + right[ch] * c.weight;
        } else {
          sum[4 * x + ch] += left[ch] * (1.0f - c.share) + right[ch] * c.share;
        }
      }
    }
  }
};

}  // namespace Transitions
