// The AVX2 loops of ScaledRows.h for 8-bit rows. Across samples eight
// output pixels a step: the nine texels they read are two loads, each
// pixel's texel and the one after it two permutes, and the mix is done in
// 16-bit lanes as before x 256 + (after - before) x weight, which is the
// SSE2 loop's before x (256 - weight) + after x weight to the bit. MixAvx2
// adds up the taps of both pictures in 32-bit lanes and converts, weighs,
// rounds and clamps as the plain loop does (multiplies and adds, no fused
// ones), so the bytes are the same.
#include "Effects/Transitions/ScaledRows.h"

#include "Effects/Transitions/SpanSampling.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define CORVANE_AVX2 __attribute__((target("avx2")))

namespace Transitions::ScaledBytes {

bool Available() {
  static const bool avx2 = Spans::HasAvx2();
  return avx2;
}

namespace {

// Four pixels' texels (the low or high half of a permuted window) mixed with their weights, halved.
CORVANE_AVX2 inline __m256i MixPixels(__m128i before, __m128i after, const int16_t* weight) {
  const __m256i b = _mm256_cvtepu8_epi16(before);
  const __m256i a = _mm256_cvtepu8_epi16(after);
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight));
  const __m256i mixed = _mm256_add_epi16(_mm256_slli_epi16(b, 8), _mm256_mullo_epi16(_mm256_sub_epi16(a, b), w));
  return _mm256_avg_epu16(mixed, _mm256_setzero_si256());  // (mixed + 1) >> 1
}

// The sum of one picture's taps over 16 values from `i`, as two rows of 32-bit
// lanes: values 0-3 and 8-11 in `low`, 4-7 and 12-15 in `high`.
CORVANE_AVX2 inline void SumTaps(const TapRows& t, const __m256i* weights, int i, __m256i* low, __m256i* high) {
  __m256i l = _mm256_setzero_si256();
  __m256i h = _mm256_setzero_si256();
  for (int k = 0; k < t.taps; ++k) {
    const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.upper[k] + i));
    const __m256i down = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.lower[k] + i));
    l = _mm256_add_epi32(l, _mm256_madd_epi16(_mm256_unpacklo_epi16(up, down), weights[k]));
    h = _mm256_add_epi32(h, _mm256_madd_epi16(_mm256_unpackhi_epi16(up, down), weights[k]));
  }
  *low = l;
  *high = h;
}

// Pixel::Quantize of a * shareA + b * shareB, in 32-bit lanes.
CORVANE_AVX2 inline __m256i Quantize(__m256i a, __m256i b, __m256 shareA, __m256 shareB) {
  __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(a), shareA), _mm256_mul_ps(_mm256_cvtepi32_ps(b), shareB));
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

}  // namespace

CORVANE_AVX2 void AcrossAvx2(const uint8_t* line, const ColumnBlocks& blocks, uint16_t* across) {
  const int count = static_cast<int>(blocks.start.size());
  for (int k = 0; k < count; ++k) {
    const int start = blocks.start[static_cast<std::size_t>(k)];
    if (start < 0) continue;
    const uint8_t* texels = line + 4 * static_cast<std::ptrdiff_t>(start);
    const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks.offset.data() + kBlock * k));
    const __m256i before =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels)), offsets);
    const __m256i after =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 4)), offsets);
    const int16_t* weight = blocks.weight.data() + 4 * kBlock * k;
    uint16_t* out = across + 4 * kBlock * k;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        MixPixels(_mm256_castsi256_si128(before), _mm256_castsi256_si128(after), weight));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16),
                        MixPixels(_mm256_extracti128_si256(before, 1), _mm256_extracti128_si256(after, 1), weight + 16));
  }
}

CORVANE_AVX2 void MixAvx2(const TapRows& a, const TapRows& b, int count, uint8_t* out) {
  __m256i weightsA[8], weightsB[8];
  for (int k = 0; k < a.taps; ++k) weightsA[k] = _mm256_set1_epi32((a.weight[k] << 16) | (256 - a.weight[k]));
  for (int k = 0; k < b.taps; ++k) weightsB[k] = _mm256_set1_epi32((b.weight[k] << 16) | (256 - b.weight[k]));
  const __m256 shareA = _mm256_set1_ps(a.share), shareB = _mm256_set1_ps(b.share);
  for (int i = 0; i + 16 <= count; i += 16) {
    __m256i lowA, highA, lowB, highB;
    SumTaps(a, weightsA, i, &lowA, &highA);
    SumTaps(b, weightsB, i, &lowB, &highB);
    // Packing within 128-bit lanes puts values 0-7 in the low lane and 8-15 in the high one.
    const __m256i words = _mm256_packs_epi32(Quantize(lowA, lowB, shareA, shareB), Quantize(highA, highB, shareA, shareB));
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0x08);  // quadwords 0 and 2
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
  }
}

}  // namespace Transitions::ScaledBytes

#else

namespace Transitions::ScaledBytes {

bool Available() { return false; }
void AcrossAvx2(const uint8_t*, const ColumnBlocks&, uint16_t*) {}
void MixAvx2(const TapRows&, const TapRows&, int, uint8_t*) {}

}  // namespace Transitions::ScaledBytes

#endif
