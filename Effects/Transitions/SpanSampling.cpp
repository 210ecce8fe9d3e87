#include "Effects/Transitions/SpanSampling.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Transitions::Spans {

namespace {

// Where the footprints of a frame's samples lie: each upper-left texel is
// kept at most at (lastX, lastY), one short of the last column and row, so
// that the fractions reach 256 at the last texel and the texels right of and
// below it (`right` and `down` bytes on) are always in the frame. A frame one
// texel wide or tall has no such neighbour; its step is 0 and its fraction
// always 0.
struct Footprints {
  const uint8_t* top;
  std::ptrdiff_t rowStep, right, down;
  int lastX, lastY;

  explicit Footprints(const Pixel::SampleFrame& f)
      : top(f.top),
        rowStep(f.rowStep),
        right(f.width >= 2 ? 4 : 0),
        down(f.height >= 2 ? f.rowStep : 0),
        lastX(f.width >= 2 ? f.width - 2 : 0),
        lastY(f.height >= 2 ? f.height - 2 : 0) {}
};

#if defined(__SSE2__)

// The left and right texels at `p` as 16-bit lanes, left then right.
inline __m128i Pair(const uint8_t* p, std::ptrdiff_t right) {
  uint32_t l, r;
  std::memcpy(&l, p, sizeof l);
  std::memcpy(&r, p + right, sizeof r);
  const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(l)), _mm_cvtsi32_si128(static_cast<int>(r)));
  return _mm_unpacklo_epi8(both, _mm_setzero_si128());
}

// One sample's four channels in levels, in 32-bit lanes.
inline __m128i SampleLevels(const Footprints& at, int ix, int iy) {
  const int x0 = (ix >> 8) < at.lastX ? ix >> 8 : at.lastX;
  const int y0 = (iy >> 8) < at.lastY ? iy >> 8 : at.lastY;
  const uint8_t* upper = at.top + y0 * at.rowStep + static_cast<std::ptrdiff_t>(x0) * 4;
  const __m128i fixed =
      Pixel::MixFootprint(Pair(upper, at.right), Pair(upper + at.down, at.right), ix - (x0 << 8), iy - (y0 << 8));
  return _mm_srai_epi32(_mm_add_epi32(fixed, _mm_set1_epi32(1 << 14)), 15);
}

#else

// One channel of one sample in levels, in the steps of Pixel::MixFootprint.
inline int ChannelLevel(const uint8_t* upper, const Footprints& at, int tx, int ty, int c) {
  const uint8_t* lower = upper + at.down;
  const int left = (upper[c] * (256 - ty) + lower[c] * ty + 1) >> 1;
  const int right = (upper[at.right + c] * (256 - ty) + lower[at.right + c] * ty + 1) >> 1;
  return (left * (256 - tx) + right * tx + (1 << 14)) >> 15;
}

#endif

}  // namespace

#if defined(__SSE2__)

void SampleSpanSse2(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count, uint8_t* dst) {
  const Footprints at(f);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i first = _mm_packs_epi32(SampleLevels(at, ix[i], iy[i]), SampleLevels(at, ix[i + 1], iy[i + 1]));
    const __m128i second =
        _mm_packs_epi32(SampleLevels(at, ix[i + 2], iy[i + 2]), SampleLevels(at, ix[i + 3], iy[i + 3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_packus_epi16(first, second));
  }
  for (; i < count; ++i) {
    const __m128i lanes = _mm_packs_epi32(SampleLevels(at, ix[i], iy[i]), _mm_setzero_si128());
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
    std::memcpy(dst + 4 * i, &bytes, sizeof bytes);
  }
}

#else  // a plain loop of the same arithmetic

void SampleSpanSse2(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count, uint8_t* dst) {
  const Footprints at(f);
  for (int i = 0; i < count; ++i) {
    const int x0 = (ix[i] >> 8) < at.lastX ? ix[i] >> 8 : at.lastX;
    const int y0 = (iy[i] >> 8) < at.lastY ? iy[i] >> 8 : at.lastY;
    const uint8_t* upper = at.top + y0 * at.rowStep + static_cast<std::ptrdiff_t>(x0) * 4;
    for (int c = 0; c < 4; ++c) {
      dst[4 * i + c] = static_cast<uint8_t>(ChannelLevel(upper, at, ix[i] - (x0 << 8), iy[i] - (y0 << 8), c));
    }
  }
}

#endif

void SampleSpan(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count, uint8_t* dst) {
  static const auto loop = HasAvx2() ? SampleSpanAvx2 : SampleSpanSse2;
  loop(f, ix, iy, count, dst);
}

}  // namespace Transitions::Spans
