// Mixes of 8-bit frames whose weights change from pixel to pixel, in fixed
// point: the byte loop every such transition ends in, and the mix whose
// weights depend only on the luma of one input (a table per render, looked
// up by a pixel's luma in 4080ths).
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/ParallelRows.h"
#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

// A weight of 0..1 in 256ths, rounded; NaN gives 0. The clamp is two
// selects, which loops calling it run as vector max and min.
inline uint16_t ByteWeight(float w) {
  w = w > 0.0f ? w : 0.0f;
  w = w < 1.0f ? w : 1.0f;
  return static_cast<uint16_t>(w * 256.0f + 0.5f);
}

// Each byte i becomes (a[i] (256 - w[i]) + b[i] w[i] + 128) / 256, exact
// where w[i] is 0 or 256. The sum never passes 65408, so the loop runs in
// 16-bit lanes.
inline void MixBytesByWeights(const uint8_t* a, const uint8_t* b, const uint16_t* w, int bytes, uint8_t* dst) {
  for (int i = 0; i < bytes; ++i) {
    const uint16_t sum = static_cast<uint16_t>(a[i] * (256 - w[i]) + b[i] * w[i] + 128);
    dst[i] = static_cast<uint8_t>(sum >> 8);
  }
}

// Each pixel i of `count` becomes (a (256 - w[i]) + b w[i] + 128) / 256 in
// every byte, as MixBytesByWeights gives it with w[i] spread over the pixel.
inline void MixPixelsByWeights(const uint8_t* a, const uint8_t* b, const uint16_t* w, int count, uint8_t* dst) {
  const __m128i none = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const PixelWeights four = SpreadWeights(w + i);
    MixFourPixels(a + 4 * i, b + 4 * i, none, four, four, dst + 4 * i);
  }
  const int black[4] = {};
  for (; i < count; ++i) MixPixel(a + 4 * i, b + 4 * i, black, w[i], w[i], dst + 4 * i);
}

// The luma of an 8-bit pixel in 4080ths (the Rec. 709 weights in 65536ths,
// which add up to 65536), and the table of four channel weights, in 256ths
// and memory order, for every such luma.
inline constexpr int kLumaSteps = 4080;

template <class Format>
struct LumaKey {
  static int Of(const uint8_t* p) {
    return (p[Format::kRed] * 13933 + p[Format::kGreen] * 46871 + p[Format::kBlue] * 4732 + 2048) >> 12;
  }
};

// `weightsAt(key)` answers the weights of red, green, blue and alpha (0..1)
// for a key picture's luma `key` (0..1).
template <class Format, class WeightsAt>
std::vector<uint16_t> LumaWeightTable(WeightsAt weightsAt) {
  std::vector<uint16_t> table(4 * static_cast<std::size_t>(kLumaSteps + 1));
  for (int i = 0; i <= kLumaSteps; ++i) {
    float w[4];
    Format::ToMemoryOrder(weightsAt(static_cast<float>(i) / static_cast<float>(kLumaSteps)), w);
    for (int c = 0; c < 4; ++c) table[4 * static_cast<std::size_t>(i) + c] = ByteWeight(w[c]);
  }
  return table;
}

// Renders an 8-bit job whose every pixel mixes the inputs' pixels there with
// the weights of `weightsAt` at the luma of the second input's pixel
// (`keyFromB`) or the first's. False, with nothing written, for frames that
// are not 8-bit or inputs that do not cover the output.
template <class Format, class WeightsAt>
bool RenderLumaKeyed(const CpuJob& job, bool keyFromB, WeightsAt weightsAt) {
  if constexpr (Format::kDepth != 4) {
    return false;
  } else {
    if (!CanMixBytes(job)) return false;
    const std::vector<uint16_t> table = LumaWeightTable<Format>(weightsAt);
    const std::size_t rowBytes = static_cast<std::size_t>(job.out.width) * 4;
    Common::ParallelRows(job.out.height, rowBytes * 3, [&](int begin, int end) {
      std::vector<uint16_t> weights(rowBytes);
      for (int row = begin; row < end; ++row) {
        const int y = job.out.flipped ? job.out.height - 1 - row : row;
        const uint8_t* a = job.a.PictureRow(y);
        const uint8_t* b = job.b.PictureRow(y);
        const uint8_t* key = keyFromB ? b : a;
        for (int x = 0; x < job.out.width; ++x) {
          const uint16_t* entry = table.data() + 4 * LumaKey<Format>::Of(key + 4 * x);
          std::memcpy(weights.data() + 4 * x, entry, 4 * sizeof(uint16_t));
        }
        MixBytesByWeights(a, b, weights.data(), static_cast<int>(rowBytes), job.out.base + row * job.out.span);
      }
    });
    return true;
  }
}

}  // namespace Transitions
