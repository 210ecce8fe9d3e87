// The disc blur of the transitions on the CPU: sixteen bilinear taps on a
// golden-angle spiral filling a disc, the same taps as the prelude's
// discBlurA / discBlurB (GlslProgram.cpp).
//
// The taps sit at the same offsets from every output pixel, so their
// positions and bilinear weights are worked out once per render
// (DiscKernel). Where every tap of a pixel falls inside the frame, a row of
// such pixels is the sum of sixteen shifted, weighted copies of pairs of
// source rows, a loop the compiler turns into vector code; pixels near the
// left and right edges, and frames whose size differs from the output's,
// take the sixteen bilinear samples one by one. Rows above and below the
// frame repeat its edge rows, as clamped samples do.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Effects/Transitions/FrameAccess.h"
#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

inline constexpr int kDiscBlurTaps = 16;
inline constexpr float kGoldenAngle = 2.39996323f;

// Offset in pixels of tap `i` of a disc blur of `radius` pixels.
inline Vec2 DiscTapOffset(int i, float radius) {
  const float fi = static_cast<float>(i);
  const float reach = radius * std::sqrt((fi + 0.5f) / static_cast<float>(kDiscBlurTaps));
  return {std::cos(fi * kGoldenAngle) * reach, std::sin(fi * kGoldenAngle) * reach};
}

// The taps of one disc blur: whole-pixel offsets and bilinear weights (the
// tap's share of the sum included).
struct DiscKernel {
  bool active = false;  // radius of half a pixel or more; otherwise the pixel itself
  Vec2 offset[kDiscBlurTaps];  // in pixels
  int dx[kDiscBlurTaps] = {};
  int dy[kDiscBlurTaps] = {};
  float weight[kDiscBlurTaps][4] = {};  // upper left, upper right, lower left, lower right
  int minDx = 0;
  int maxDx = 0;

  DiscKernel() = default;
  explicit DiscKernel(float radius) : active(radius >= 0.5f) {
    if (!active) return;
    const float share = 1.0f / static_cast<float>(kDiscBlurTaps);
    for (int i = 0; i < kDiscBlurTaps; ++i) {
      offset[i] = DiscTapOffset(i, radius);
      const float fx = std::floor(offset[i].x), fy = std::floor(offset[i].y);
      const float tx = offset[i].x - fx, ty = offset[i].y - fy;
      dx[i] = static_cast<int>(fx);
      dy[i] = static_cast<int>(fy);
      weight[i][0] = (1.0f - tx) * (1.0f - ty) * share;
      weight[i][1] = tx * (1.0f - ty) * share;
      weight[i][2] = (1.0f - tx) * ty * share;
      weight[i][3] = tx * ty * share;
      minDx = i == 0 || dx[i] < minDx ? dx[i] : minDx;
      maxDx = i == 0 || dx[i] > maxDx ? dx[i] : maxDx;
    }
  }
};

namespace Detail {

// Channel value `i` of a row as stored: bytes (scaled later) or floats.
template <class Format>
inline float StoredChannel(const uint8_t* row, std::ptrdiff_t i) {
  if constexpr (Format::kDepth == 16) {
    return Pixel::LoadFloat(row + 4 * i);
  } else {
    return row[i];
  }
}

// Adds one tap to 4 x count channels: upper and lower are the tap's source rows at its first pixel.
template <class Format>
inline void AddTap(const uint8_t* __restrict upper, const uint8_t* __restrict lower, const float* w, int count,
                   float* __restrict sum) {
  for (int i = 0; i < 4 * count; ++i) {
    sum[i] += w[0] * StoredChannel<Format>(upper, i) + w[1] * StoredChannel<Format>(upper, i + 4) +
              w[2] * StoredChannel<Format>(lower, i) + w[3] * StoredChannel<Format>(lower, i + 4);
  }
}

}  // namespace Detail

// Disc-blurred pixels [first, first + count) of output row y of an output of
// `outSize` pixels, as 4 x count floats in memory order. Pixels whose taps
// are not all inside `f` take bilinear samples at normalised coordinates, as
// the prelude does.
template <class Format>
void DiscBlurSpan(const Pixel::SampleFrame& f, const DiscKernel& kernel, Vec2 outSize, int y, int first, int count,
                  float* dst) {
  for (int i = 0; i < 4 * count; ++i) dst[i] = 0.0f;
  const bool sameSize = f.widthF == outSize.x && f.heightF == outSize.y;
  // Columns whose taps and their right-hand neighbours all lie inside the frame.
  int lo = first, hi = first;
  if (sameSize) {
    lo = std::max(first, -kernel.minDx);
    hi = std::min(first + count, f.width - 1 - kernel.maxDx);
    if (hi < lo) hi = lo = first;
  }
  if (hi > lo) {
    const float scale = Format::kDepth == 16 ? 1.0f : Pixel::kInv255;
    for (int t = 0; t < kDiscBlurTaps; ++t) {
      const int row0 = static_cast<int>(Clamp(static_cast<float>(y + kernel.dy[t]), 0.0f, f.heightF - 1.0f));
      const int row1 = static_cast<int>(Clamp(static_cast<float>(y + kernel.dy[t] + 1), 0.0f, f.heightF - 1.0f));
      const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(lo + kernel.dx[t]) * Format::kDepth;
      const float w[4] = {kernel.weight[t][0] * scale, kernel.weight[t][1] * scale, kernel.weight[t][2] * scale,
                          kernel.weight[t][3] * scale};
      Detail::AddTap<Format>(f.top + row0 * f.rowStep + column, f.top + row1 * f.rowStep + column, w, hi - lo,
                             dst + 4 * (lo - first));
    }
  }
  const float v = (static_cast<float>(y) + 0.5f) / outSize.y;
  for (int x = first; x < first + count; ++x) {
    if (x >= lo && x < hi) continue;
    const Vec2 uv{(static_cast<float>(x) + 0.5f) / outSize.x, v};
    Pixel::Float4 sum{};
    for (int t = 0; t < kDiscBlurTaps; ++t) sum += Pixel::SampleStored<Format>(f, uv + kernel.offset[t] / outSize);
    for (int c = 0; c < 4; ++c) dst[4 * (x - first) + c] = sum[c] * (1.0f / static_cast<float>(kDiscBlurTaps));
  }
}

}  // namespace Transitions
