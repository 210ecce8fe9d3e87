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

constexpr int kPairPixels = 2;        // pixels per register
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

// Writes op(pair) for every whole pair of pixels of src into dst (which may
// be src) and returns the pixels done.
template <typename Op>
ZOETRA_AVX2 int MapPairs(float* dst, const float* src, int count, Op op) {
  int i = 0;
  for (; i + kPairPixels <= count; i += kPairPixels) {
    Prefetch(src + 4 * i);
    _mm256_storeu_ps(dst + 4 * i, op(_mm256_loadu_ps(src + 4 * i)));
  }
  return i;
}

// The transfer on colour lanes; with `premultiplied` on the straight colour
// (colour / alpha, multiplied by alpha again), colour 0 where alpha <= 0.
template <int A, typename Transfer>
struct TransferOp {
  bool premultiplied;
  ZOETRA_AVX2 __m256 operator()(__m256 v) const {
    const Transfer transfer;
    __m256 colour;
    if (premultiplied) {
      const __m256 a = SpreadAlpha<A>(v);
      const __m256 visible = _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GT_OQ);
      colour = _mm256_and_ps(visible, _mm256_mul_ps(transfer(_mm256_div_ps(v, a)), a));
    } else {
      colour = transfer(v);
    }
    return _mm256_blend_ps(colour, v, kAlphaLanes<A>);
  }
};

// Colour times alpha (a NaN colour times itself, as in the portable loop);
// colour / alpha where alpha > 0, else 0.
template <int A>
struct PremultiplyOp {
  ZOETRA_AVX2 __m256 operator()(__m256 v) const {
    const __m256 nan = _mm256_cmp_ps(v, v, _CMP_UNORD_Q);
    const __m256 factor = _mm256_blendv_ps(SpreadAlpha<A>(v), v, nan);
    return _mm256_blend_ps(_mm256_mul_ps(v, factor), v, kAlphaLanes<A>);
  }
};
template <int A>
struct UnpremultiplyOp {
  ZOETRA_AVX2 __m256 operator()(__m256 v) const {
    const __m256 a = SpreadAlpha<A>(v);
    const __m256 visible = _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GT_OQ);
    return _mm256_blend_ps(_mm256_and_ps(visible, _mm256_div_ps(v, a)), v, kAlphaLanes<A>);
  }
};

// Channel i of each pixel from channel order[i].
struct PermuteOp {
  __m256i control;
  ZOETRA_AVX2 __m256 operator()(__m256 v) const { return _mm256_permutevar_ps(v, control); }
};

// One channel set to a value: `lanes` is all ones in that channel.
struct FillOp {
  __m256 lanes, value;
  ZOETRA_AVX2 __m256 operator()(__m256 v) const { return _mm256_blendv_ps(v, value, lanes); }
};

// Channel c of each pixel in all four of its lanes.
template <int C>
ZOETRA_AVX2 inline __m256 Spread(__m256 v) {
  return _mm256_permute_ps(v, C * 0x55);
}
// Lanes 0 to 3 of each pixel from a, b, c and d.
ZOETRA_AVX2 inline __m256 Gather4(__m256 a, __m256 b, __m256 c, __m256 d) {
  return _mm256_blend_ps(_mm256_blend_ps(_mm256_blend_ps(a, b, 0x22), c, 0x44), d, 0x88);
}
ZOETRA_AVX2 inline __m256 Times(float k, __m256 v) { return _mm256_mul_ps(_mm256_set1_ps(k), v); }

// The R4FL conversions, in the portable loop's order of operations.
struct R4FLToARGBOp {
  ZOETRA_AVX2 __m256 operator()(__m256 v) const {
    const __m256 y = Spread<1>(v), cb = Spread<2>(v), cr = Spread<3>(v);
    const __m256 r = _mm256_add_ps(y, Times(Rec709::kCrScale, cr));
    const __m256 b = _mm256_add_ps(y, Times(Rec709::kCbScale, cb));
    const __m256 g = _mm256_div_ps(_mm256_sub_ps(_mm256_sub_ps(y, Times(Rec709::kKr, r)), Times(Rec709::kKb, b)),
                                   _mm256_set1_ps(Rec709::kKg));
    return Gather4(v, r, g, b);
  }
};
struct ARGBToR4FLOp {
  ZOETRA_AVX2 __m256 operator()(__m256 v) const {
    const __m256 r = Spread<1>(v), g = Spread<2>(v), b = Spread<3>(v);
    const __m256 y = _mm256_add_ps(_mm256_add_ps(Times(Rec709::kKr, r), Times(Rec709::kKg, g)), Times(Rec709::kKb, b));
    const __m256 cb = _mm256_div_ps(_mm256_sub_ps(b, y), _mm256_set1_ps(Rec709::kCbScale));
    const __m256 cr = _mm256_div_ps(_mm256_sub_ps(r, y), _mm256_set1_ps(Rec709::kCrScale));
    return Gather4(v, y, cb, cr);
  }
};

// Running state of the first float input step over a row.
struct SanitiseState {
  __m256 lo, hi;              // lane-wise smallest and largest colour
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
  const __m256i control =
      _mm256_setr_epi32(order[0], order[1], order[2], order[3], order[0], order[1], order[2], order[3]);
  return MapPairs(pixels, pixels, count, PermuteOp{control});
}

ZOETRA_AVX2 int ReverseChannelsF(float* dst, const float* src, int count) {
  return MapPairs(dst, src, count, PermuteOp{_mm256_setr_epi32(3, 2, 1, 0, 3, 2, 1, 0)});
}

ZOETRA_AVX2 int FillChannelF(float* pixels, int count, int channel, float value) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  const __m256 lanes = _mm256_castsi256_ps(_mm256_cmpeq_epi32(lane, _mm256_set1_epi32(channel)));
  return MapPairs(pixels, pixels, count, FillOp{lanes, _mm256_set1_ps(value)});
}

ZOETRA_AVX2 int PremultiplyF(float* pixels, int count, int alphaIndex) {
  return alphaIndex == 0 ? MapPairs(pixels, pixels, count, PremultiplyOp<0>{})
                         : MapPairs(pixels, pixels, count, PremultiplyOp<3>{});
}

ZOETRA_AVX2 int UnpremultiplyF(float* pixels, int count, int alphaIndex) {
  return alphaIndex == 0 ? MapPairs(pixels, pixels, count, UnpremultiplyOp<0>{})
                         : MapPairs(pixels, pixels, count, UnpremultiplyOp<3>{});
}

ZOETRA_AVX2 int R4FLToARGB(float* dst, const float* src, int count) {
  return MapPairs(dst, src, count, R4FLToARGBOp{});
}

ZOETRA_AVX2 int ARGBToR4FL(float* dst, const float* src, int count) {
  return MapPairs(dst, src, count, ARGBToR4FLOp{});
}

template <int A>
ZOETRA_AVX2 int SanitisePairs(float* pixels, int count, FloatFrameRange* range) {
  SanitiseState s{_mm256_set1_ps(INFINITY), _mm256_set1_ps(-INFINITY), _mm256_setzero_si256(), _mm256_setzero_si256()};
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
  return alphaIndex == 0 ? MapPairs(pixels, pixels, count, TransferOp<0, SignedSqrt>{premultiplied})
                         : MapPairs(pixels, pixels, count, TransferOp<3, SignedSqrt>{premultiplied});
}

ZOETRA_AVX2 int DecodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied) {
  return alphaIndex == 0 ? MapPairs(pixels, pixels, count, TransferOp<0, SignedSquare>{premultiplied})
                         : MapPairs(pixels, pixels, count, TransferOp<3, SignedSquare>{premultiplied});
}

}  // namespace Zoetra::Pixels::Avx2

#else  // not x86-64: no AVX2 loops

namespace Zoetra::Pixels::Avx2 {

int NarrowFTo8(uint8_t*, const float*, int) { return 0; }
int PermuteChannelsF(float*, int, const int*) { return 0; }
int ReverseChannelsF(float*, const float*, int) { return 0; }
int FillChannelF(float*, int, int, float) { return 0; }
int PremultiplyF(float*, int, int) { return 0; }
int UnpremultiplyF(float*, int, int) { return 0; }
int R4FLToARGB(float*, const float*, int) { return 0; }
int ARGBToR4FL(float*, const float*, int) { return 0; }
int SanitiseF(float*, int, int, FloatFrameRange*) { return 0; }
int EncodeGamma2F(float*, int, int, bool) { return 0; }
int DecodeGamma2F(float*, int, int, bool) { return 0; }

}  // namespace Zoetra::Pixels::Avx2

#endif
