// The AVX2 loop of SpanSampling.h: eight samples a step, their four
// footprint texels fetched with one gather each and mixed in 16-bit lanes in
// the steps of Pixel::MixFootprint, so the bytes are the SSE2 loop's.
#include "Effects/Transitions/SpanSampling.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <climits>
#include <cstddef>

#define CORVANE_AVX2 __attribute__((target("avx2")))

namespace Transitions::Spans {

bool HasAvx2() {
  __builtin_cpu_init();  // cheap, and needed when this runs from a static initialiser
  return __builtin_cpu_supports("avx2") != 0;
}

namespace {

// Whether every texel of the frame lies within 32-bit byte offsets of its
// picture row 0, as the gathers' indices need.
bool OffsetsFit(const Pixel::SampleFrame& f) {
  const long long rows = static_cast<long long>(f.height) * (f.rowStep < 0 ? -f.rowStep : f.rowStep);
  return rows + 4LL * f.width < INT_MAX;
}

// Each pixel's fraction (a 32-bit lane of `fraction`, up to 256) in the four
// 16-bit lanes of its channels, for the pixels whose bytes unpackA/unpackB
// with zero widen: 0, 1 (and 4, 5) for `kHigh` false, 2, 3 (6, 7) for true.
template <bool kHigh>
CORVANE_AVX2 inline __m256i ChannelWeights(__m256i fraction) {
  const __m256i spread = kHigh ? _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,  //
                                                  8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13)
                               : _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                                  0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  return _mm256_shuffle_epi8(fraction, spread);
}

// The two rows of one column of footprints mixed: (upper (256 - ty) + lower
// ty + 1) / 2 in each 16-bit lane, as MixFootprint does.
CORVANE_AVX2 inline __m256i MixRows(__m256i upper, __m256i lower, __m256i above, __m256i below) {
  const __m256i rows = _mm256_add_epi16(_mm256_mullo_epi16(upper, above), _mm256_mullo_epi16(lower, below));
  return _mm256_srli_epi16(_mm256_add_epi16(rows, _mm256_set1_epi16(1)), 1);
}

// Each channel's left and right values side by side (16-bit lanes, one pixel
// a 128-bit lane) mixed with the pixel's (256 - tx, tx) pair and rounded to levels, in 32-bit lanes.
CORVANE_AVX2 inline __m256i MixColumns(__m256i sides, __m256i weights) {
  const __m256i sum = _mm256_madd_epi16(sides, weights);
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1 << 14)), 15);
}

}  // namespace

CORVANE_AVX2 void SampleSpanAvx2(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count,
                                 uint8_t* dst) {
  if (!OffsetsFit(f)) {
    SampleSpanSse2(f, ix, iy, count, dst);
    return;
  }
  const std::ptrdiff_t right = f.width >= 2 ? 4 : 0, down = f.height >= 2 ? f.rowStep : 0;
  const __m256i lastX = _mm256_set1_epi32(f.width >= 2 ? f.width - 2 : 0);
  const __m256i lastY = _mm256_set1_epi32(f.height >= 2 ? f.height - 2 : 0);
  const __m256i rowStep = _mm256_set1_epi32(static_cast<int>(f.rowStep));
  const __m256i full = _mm256_set1_epi32(256);
  const __m256i zero = _mm256_setzero_si256();
  const auto* upperLeft = reinterpret_cast<const int*>(f.top);
  const auto* upperRight = reinterpret_cast<const int*>(f.top + right);
  const auto* lowerLeft = reinterpret_cast<const int*>(f.top + down);
  const auto* lowerRight = reinterpret_cast<const int*>(f.top + down + right);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ix + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(iy + i));
    const __m256i x0 = _mm256_min_epi32(_mm256_srai_epi32(x, 8), lastX);
    const __m256i y0 = _mm256_min_epi32(_mm256_srai_epi32(y, 8), lastY);
    const __m256i tx = _mm256_sub_epi32(x, _mm256_slli_epi32(x0, 8));
    const __m256i ty = _mm256_sub_epi32(y, _mm256_slli_epi32(y0, 8));
    const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(y0, rowStep), _mm256_slli_epi32(x0, 2));
    const __m256i ul = _mm256_i32gather_epi32(upperLeft, offsets, 1);
    const __m256i ur = _mm256_i32gather_epi32(upperRight, offsets, 1);
    const __m256i ll = _mm256_i32gather_epi32(lowerLeft, offsets, 1);
    const __m256i lr = _mm256_i32gather_epi32(lowerRight, offsets, 1);
    // Rows first, for pixels 0, 1, 4, 5 (low) and 2, 3, 6, 7 (high).
    const __m256i belowLow = ChannelWeights<false>(ty), belowHigh = ChannelWeights<true>(ty);
    const __m256i aboveLow = _mm256_sub_epi16(_mm256_set1_epi16(256), belowLow);
    const __m256i aboveHigh = _mm256_sub_epi16(_mm256_set1_epi16(256), belowHigh);
    const __m256i leftLow = MixRows(_mm256_unpacklo_epi8(ul, zero), _mm256_unpacklo_epi8(ll, zero), aboveLow, belowLow);
    const __m256i leftHigh =
        MixRows(_mm256_unpackhi_epi8(ul, zero), _mm256_unpackhi_epi8(ll, zero), aboveHigh, belowHigh);
    const __m256i rightLow =
        MixRows(_mm256_unpacklo_epi8(ur, zero), _mm256_unpacklo_epi8(lr, zero), aboveLow, belowLow);
    const __m256i rightHigh =
        MixRows(_mm256_unpackhi_epi8(ur, zero), _mm256_unpackhi_epi8(lr, zero), aboveHigh, belowHigh);
    // Then columns: each channel's left and right values side by side, one
    // pixel per 128-bit lane and register, weighed with that pixel's pair.
    const __m256i pairs = _mm256_or_si256(_mm256_slli_epi32(tx, 16), _mm256_sub_epi32(full, tx));
    const __m256i p0 = MixColumns(_mm256_unpacklo_epi16(leftLow, rightLow), _mm256_shuffle_epi32(pairs, 0x00));
    const __m256i p1 = MixColumns(_mm256_unpackhi_epi16(leftLow, rightLow), _mm256_shuffle_epi32(pairs, 0x55));
    const __m256i p2 = MixColumns(_mm256_unpacklo_epi16(leftHigh, rightHigh), _mm256_shuffle_epi32(pairs, 0xAA));
    const __m256i p3 = MixColumns(_mm256_unpackhi_epi16(leftHigh, rightHigh), _mm256_shuffle_epi32(pairs, 0xFF));
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), bytes);
  }
  SampleSpanSse2(f, ix + i, iy + i, count - i, dst + 4 * i);
}

}  // namespace Transitions::Spans

#else  // not x86-64: no AVX2 loop

namespace Transitions::Spans {

bool HasAvx2() { return false; }
void SampleSpanAvx2(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count, uint8_t* dst) {
  SampleSpanSse2(f, ix, iy, count, dst);
}

}  // namespace Transitions::Spans

#endif
