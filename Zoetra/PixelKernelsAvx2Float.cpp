// AVX2 loops of the float kernels (see PixelKernelsAvx2.h). One 256-bit
// register holds two float pixels, each in its own 128-bit half, so the
// per-pixel shuffles below never cross the halves. Every step is the same
// IEEE operation, in the same order, as in the portable loop, so the results
// are the same bits; comparisons and min/max are written with the operand
// order that gives the portable loop's answer for NaN and for signed zeros.
#include "Zoetra/PixelKernelsAvx2.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cmath>
#include <cstring>

#define ZOETRA_AVX2 __attribute__((target("avx2")))

namespace Zoetra::Pixels::Avx2 {
namespace {

constexpr int kPairPixels = 2;     // pixels per register
constexpr int kPrefetchAhead = 2048;  // bytes; see PixelKernelsAvx2.cpp

// Alpha lanes of a register for alpha channel A, as a blend immediate.
template <int A>
constexpr int kAlphaLanes = (1 << A) | (1 << (4 + A));

ZOETRA_AVX2 inline void Prefetch(const float* p) {
  _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
}

// The alpha of each pixel in all four of its lanes.
template <int A>
ZOETRA_AVX2 inline __m256 SpreadAlpha(__m256 v) {
  return _mm256_permute_ps(v, A * 0x55);
}

ZOETRA_AVX2 inline __m256 SignBits() { return _mm256_set1_ps(-0.0f); }

// copysign(sqrt(fabs(v)), v) and v * fabs(v), lane by lane; a NaN product
// has its sign cleared, as in the portable loop.
struct SignedSqrt {
  ZOETRA_AVX2 __m256 operator()(__m256 v) const {
    const __m256 sign = _mm256_and_ps(v, SignBits());
    return _mm256_or_ps(_mm256_sqrt_ps(_mm256_andnot_ps(SignBits(), v)), sign);
  }
};
struct SignedSquare {
  ZOETRA_AVX2 __m256 operator()(__m256 v) const {
    const __m256 product = _mm256_mul_ps(_mm256_andnot_ps(SignBits(), v), v);
    const __m256 nan = _mm256_cmp_ps(product, product, _CMP_UNORD_Q);
    return _mm256_andnot_ps(_mm256_and_ps(nan, SignBits()), product);
  }
};

// The transfer on colour lanes; with `premultiplied` on the straight colour
// (colour / alpha, multiplied by alpha again), colour 0 where alpha <= 0.
template <int A, typename Transfer>
ZOETRA_AVX2 int TransferPairs(float* pixels, int count, bool premultiplied) {
  const Transfer transfer;
  const __m256 zero = _mm256_setzero_ps();
  int i = 0;
  for (; i + kPairPixels <= count; i += kPairPixels) {
    float* p = pixels + 4 * i;
    Prefetch(p);
    const __m256 v = _mm256_loadu_ps(p);
    __m256 colour;
    if (premultiplied) {
      const __m256 a = SpreadAlpha<A>(v);
      const __m256 visible = _mm256_cmp_ps(a, zero, _CMP_GT_OQ);
      colour = _mm256_and_ps(visible, _mm256_mul_ps(transfer(_mm256_div_ps(v, a)), a));
    } else {
      colour = transfer(v);
    }
    _mm256_storeu_ps(p, _mm256_blend_ps(colour, v, kAlphaLanes<A>));
  }
  return i;
}

// Running state of the first float input step over a row.
struct SanitiseState {
  __m256 lo, hi;            // lane-wise smallest and largest colour
  __m256i replaced, clamped;  // lane-wise counts, negated (compare masks subtracted)
};

// One pair of pixels: non-finite channels to +0, alpha clamped to 0..1 (-0
// stays, as in the portable loop), and the counts and colour range updated.
template <int A>
ZOETRA_AVX2 inline __m256 SanitisePair(__m256 v, SanitiseState& s) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256i exponent = _mm256_set1_epi32(0x7F800000);
  const __m256i nonFinite = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_castps_si256(v), exponent), exponent);
  s.replaced = _mm256_add_epi32(s.replaced, nonFinite);
  v = _mm256_andnot_ps(_mm256_castsi256_ps(nonFinite), v);
  const __m256 outside = _mm256_or_ps(_mm256_cmp_ps(v, zero, _CMP_LT_OQ), _mm256_cmp_ps(v, one, _CMP_GT_OQ));
  s.clamped = _mm256_add_epi32(s.clamped, _mm256_castps_si256(_mm256_blend_ps(zero, outside, kAlphaLanes<A>)));
  // max(0, v) keeps v unless 0 > v, min(1, x) keeps x unless 1 < x.
  const __m256 clampedAlpha = _mm256_min_ps(one, _mm256_max_ps(zero, v));
  v = _mm256_blend_ps(v, clampedAlpha, kAlphaLanes<A>);
  // min(v, lo) is v < lo ? v : lo, the portable loop's test; alpha lanes
  // take the starting values and so never win.
  const __m256 inf = _mm256_set1_ps(INFINITY);
  s.lo = _mm256_min_ps(_mm256_blend_ps(v, inf, kAlphaLanes<A>), s.lo);
  s.hi = _mm256_max_ps(_mm256_blend_ps(v, -inf, kAlphaLanes<A>), s.hi);
  return v;
}

ZOETRA_AVX2 inline float LowestLane(__m256 v) {
  __m128 x = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  x = _mm_min_ps(x, _mm_movehl_ps(x, x));
  return _mm_cvtss_f32(_mm_min_ss(x, _mm_shuffle_ps(x, x, 1)));
}
ZOETRA_AVX2 inline float HighestLane(__m256 v) {
  __m128 x = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  x = _mm_max_ps(x, _mm_movehl_ps(x, x));
  return _mm_cvtss_f32(_mm_max_ss(x, _mm_shuffle_ps(x, x, 1)));
}
ZOETRA_AVX2 inline uint32_t NegatedSum(__m256i v) {
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  uint32_t sum = 0;
  for (int32_t lane : lanes) sum -= static_cast<uint32_t>(lane);
  return sum;
}

// The portable loop keeps the first colour value (in row order) that equals
// the extreme, which matters only for a zero: -0 and +0 compare equal. The
// lanes lose that order, so a zero extreme takes the sign of the first zero
// colour of the row.
template <int A>
float FirstZeroColour(const float* pixels, int count) {
  for (int i = 0; i < 4 * count; ++i) {
    if (i % 4 != A && pixels[i] == 0.0f) return pixels[i];
  }
  return 0.0f;
}

}  // namespace

ZOETRA_AVX2 int NarrowFTo8(uint8_t* dst, const float* src, int count) {
  constexpr int kBlock = 8;  // pixels: four registers in, one out
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 scale = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    const float* s = src + 4 * i;
    Prefetch(s);
    Prefetch(s + 16);
    __m256i q[4];
    for (int k = 0; k < 4; ++k) {
      // max(v, 0) is v > 0 ? v : 0 (NaN becomes 0); min(x, 1) is x < 1 ? x : 1.
      const __m256 v = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(s + 8 * k), zero), one);
      q[k] = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, scale), half));
    }
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(q[0], q[1]), _mm256_packus_epi32(q[2], q[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_permutevar8x32_epi32(bytes, order));
  }
  return i;
}

ZOETRA_AVX2 int PermuteChannelsF(float* pixels, int count, const int order[4]) {
  const __m256i control = _mm256_setr_epi32(order[0], order[1], order[2], order[3], order[0], order[1], order[2],
                                            order[3]);
  int i = 0;
  for (; i + kPairPixels <= count; i += kPairPixels) {
    float* p = pixels + 4 * i;
    Prefetch(p);
    _mm256_storeu_ps(p, _mm256_permutevar_ps(_mm256_loadu_ps(p), control));
  }
  return i;
}

template <int A>
ZOETRA_AVX2 int SanitisePairs(float* pixels, int count, FloatFrameRange* range) {
  SanitiseState s{_mm256_set1_ps(INFINITY), _mm256_set1_ps(-INFINITY), _mm256_setzero_si256(),
                  _mm256_setzero_si256()};
  int i = 0;
  for (; i + kPairPixels <= count; i += kPairPixels) {
    float* p = pixels + 4 * i;
    Prefetch(p);
    _mm256_storeu_ps(p, SanitisePair<A>(_mm256_loadu_ps(p), s));
  }
  if (i == 0) return 0;
  float lo = LowestLane(s.lo), hi = HighestLane(s.hi);
  if (lo < range->minColour) range->minColour = lo == 0.0f ? FirstZeroColour<A>(pixels, i) : lo;
  if (hi > range->maxColour) range->maxColour = hi == 0.0f ? FirstZeroColour<A>(pixels, i) : hi;
  range->replaced += NegatedSum(s.replaced);
  range->alphaClamped += NegatedSum(s.clamped);
  return i;
}

ZOETRA_AVX2 int SanitiseF(float* pixels, int count, int alphaIndex, FloatFrameRange* range) {
  return alphaIndex == 0 ? SanitisePairs<0>(pixels, count, range) : SanitisePairs<3>(pixels, count, range);
}

ZOETRA_AVX2 int EncodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied) {
  return alphaIndex == 0 ? TransferPairs<0, SignedSqrt>(pixels, count, premultiplied)
                         : TransferPairs<3, SignedSqrt>(pixels, count, premultiplied);
}

ZOETRA_AVX2 int DecodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied) {
  return alphaIndex == 0 ? TransferPairs<0, SignedSquare>(pixels, count, premultiplied)
                         : TransferPairs<3, SignedSquare>(pixels, count, premultiplied);
}

}  // namespace Zoetra::Pixels::Avx2

#else  // not x86-64: no AVX2 loops

namespace Zoetra::Pixels::Avx2 {

int NarrowFTo8(uint8_t*, const float*, int) { return 0; }
int PermuteChannelsF(float*, int, const int*) { return 0; }
int SanitiseF(float*, int, int, FloatFrameRange*) { return 0; }
int EncodeGamma2F(float*, int, int, bool) { return 0; }
int DecodeGamma2F(float*, int, int, bool) { return 0; }

}  // namespace Zoetra::Pixels::Avx2

#endif
