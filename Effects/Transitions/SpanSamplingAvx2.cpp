// The AVX2 loop of SpanSampling.h: eight samples a step, mixed in 16-bit
// lanes in the steps of Pixel::MixFootprint, so the bytes are the SSE2 loop's.
// Each footprint's two upper texels are adjacent in memory, as are its two
// lower ones, so a group reads its texels as sixteen 8-byte pairs (plain
// loads: cheaper than gathers here). A group of eight points one texel apart
// on one row (a span that is a pure shift of the frame) reads each row of its
// texels with two 32-byte loads. The cache lines of the footprints a few
// groups on are asked for ahead, since maps that turn or bend the frame read
// a new texel row every few points and would wait on memory for most of them.
#include "Effects/Transitions/SpanSampling.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <climits>
#include <cstddef>
#include <cstring>

#define CORVANE_AVX2 __attribute__((target("avx2")))

namespace Transitions::Spans {

bool HasAvx2() {
  __builtin_cpu_init();  // cheap, and needed when this runs from a static initialiser
  return __builtin_cpu_supports("avx2") != 0;
}

namespace {

// Whether every texel of the frame lies within 32-bit byte offsets of its
// picture row 0, as the loop's vector offsets need.
bool OffsetsFit(const Pixel::SampleFrame& f) {
  const long long rows = static_cast<long long>(f.height) * (f.rowStep < 0 ? -f.rowStep : f.rowStep);
  return rows + 4LL * f.width < INT_MAX;
}

// Where a frame's footprints lie (as in SpanSampling.cpp): the upper-left
// texel at most at (lastX, lastY), so that its right neighbour (4 bytes on:
// the frame is at least two texels wide) and the one below (`down` bytes on,
// 0 in a frame one texel tall) are in the frame.
struct Texels {
  const uint8_t* top;
  std::ptrdiff_t rowStep, down;
  int lastX, lastY;

  explicit Texels(const Pixel::SampleFrame& f)
      : top(f.top), rowStep(f.rowStep), down(f.height >= 2 ? f.rowStep : 0), lastX(f.width - 2),
        lastY(f.height >= 2 ? f.height - 2 : 0) {}
};

// Pair k of each 128-bit lane of `pairs` (two texels, 8 bytes) widened to
// 16-bit lanes with each channel's left and right values side by side, as
// the columns' multiply-add takes them.
template <int k>
CORVANE_AVX2 inline __m256i SideBySide(__m256i pairs) {
  constexpr char b = 8 * k, z = -128;
  const __m256i order = _mm256_setr_epi8(b, z, b + 4, z, b + 1, z, b + 5, z, b + 2, z, b + 6, z, b + 3, z, b + 7, z,  //
                                         b, z, b + 4, z, b + 1, z, b + 5, z, b + 2, z, b + 6, z, b + 3, z, b + 7, z);
  return _mm256_shuffle_epi8(pairs, order);
}

// The 32-bit lane k of each 128-bit lane of `w` (a weight up to 256) in all
// eight 16-bit lanes of that 128-bit lane.
template <int k>
CORVANE_AVX2 inline __m256i Spread(__m256i w) {
  constexpr int b = 4 * k;
  return _mm256_shuffle_epi8(w, _mm256_set1_epi32(b | (b + 1) << 8 | b << 16 | (b + 1) << 24));
}

// The two rows of footprints mixed: (upper (256 - ty) + lower ty + 1) / 2 in
// each 16-bit lane, as MixFootprint does. Each product is at most 255 x 256,
// and the average rounds up from 17 bits, so the lanes never wrap.
CORVANE_AVX2 inline __m256i MixRows(__m256i upper, __m256i lower, __m256i above, __m256i below) {
  return _mm256_avg_epu16(_mm256_mullo_epi16(upper, above), _mm256_mullo_epi16(lower, below));
}

// Each channel's left and right values side by side (16-bit lanes) mixed with
// (256 - tx, tx) pairs and rounded to levels, in 32-bit lanes.
CORVANE_AVX2 inline __m256i MixColumns(__m256i sides, __m256i weights) {
  const __m256i sum = _mm256_madd_epi16(sides, weights);
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1 << 14)), 15);
}

// Four registers of levels, pixels (0, 4), (1, 5), (2, 6) and (3, 7) of a
// group (one pixel a 128-bit lane), as the group's 32 bytes in order.
CORVANE_AVX2 inline __m256i PackGroup(__m256i p04, __m256i p15, __m256i p26, __m256i p37) {
  return _mm256_packus_epi16(_mm256_packs_epi32(p04, p15), _mm256_packs_epi32(p26, p37));
}

// The byte offsets from the frame's top of the footprints' upper-left
// texels at eight points, and the points' fractions.
struct Footprints8 {
  __m256i offsets, tx, ty;
};

CORVANE_AVX2 inline Footprints8 Locate(const Texels& at, __m256i x, __m256i y) {
  const __m256i x0 = _mm256_min_epi32(_mm256_srai_epi32(x, 8), _mm256_set1_epi32(at.lastX));
  const __m256i y0 = _mm256_min_epi32(_mm256_srai_epi32(y, 8), _mm256_set1_epi32(at.lastY));
  const __m256i rows = _mm256_mullo_epi32(y0, _mm256_set1_epi32(static_cast<int>(at.rowStep)));
  return {_mm256_add_epi32(rows, _mm256_slli_epi32(x0, 2)), _mm256_sub_epi32(x, _mm256_slli_epi32(x0, 8)),
          _mm256_sub_epi32(y, _mm256_slli_epi32(y0, 8))};
}

// The 8-byte pairs at four offsets from `base`: a and b in the low 128-bit
// lane, c and d in the high one.
CORVANE_AVX2 inline __m256i Fetch(const uint8_t* base, int a, int b, int c, int d) {
  auto two = [base](int first, int second) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + first));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(base + second)));
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(two(a, b)), two(c, d), 1);
}

// Eight samples anywhere in the frame: the pairs of pixels 0, 1, 4, 5 and of
// 2, 3, 6, 7 read into one register each, so that each pair lands in the
// 128-bit lane of its pixel's output.
CORVANE_AVX2 inline __m256i GatheredGroup(const Texels& at, __m256i x, __m256i y) {
  const Footprints8 where = Locate(at, x, y);
  const __m256i tx = where.tx, ty = where.ty, offsets = where.offsets;
  alignas(32) int at8[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at8), offsets);
  const uint8_t* upper = at.top;
  const uint8_t* lower = at.top + at.down;
  const __m256i up0145 = Fetch(upper, at8[0], at8[1], at8[4], at8[5]);
  const __m256i up2367 = Fetch(upper, at8[2], at8[3], at8[6], at8[7]);
  const __m256i low0145 = Fetch(lower, at8[0], at8[1], at8[4], at8[5]);
  const __m256i low2367 = Fetch(lower, at8[2], at8[3], at8[6], at8[7]);
  const __m256i above = _mm256_sub_epi32(_mm256_set1_epi32(256), ty);
  const __m256i h04 = MixRows(SideBySide<0>(up0145), SideBySide<0>(low0145), Spread<0>(above), Spread<0>(ty));
  const __m256i h15 = MixRows(SideBySide<1>(up0145), SideBySide<1>(low0145), Spread<1>(above), Spread<1>(ty));
  const __m256i h26 = MixRows(SideBySide<0>(up2367), SideBySide<0>(low2367), Spread<2>(above), Spread<2>(ty));
  const __m256i h37 = MixRows(SideBySide<1>(up2367), SideBySide<1>(low2367), Spread<3>(above), Spread<3>(ty));
  const __m256i pairs = _mm256_or_si256(_mm256_slli_epi32(tx, 16), _mm256_sub_epi32(_mm256_set1_epi32(256), tx));
  return PackGroup(MixColumns(h04, _mm256_shuffle_epi32(pairs, 0x00)), MixColumns(h15, _mm256_shuffle_epi32(pairs, 0x55)),
                   MixColumns(h26, _mm256_shuffle_epi32(pairs, 0xAA)), MixColumns(h37, _mm256_shuffle_epi32(pairs, 0xFF)));
}

// Whether the group's points lie one texel apart on one row of points, all
// with footprints unclamped on the right: then the footprints are
// consecutive, with the same fractions.
CORVANE_AVX2 inline bool Consecutive(const Texels& at, __m256i x, __m256i y, int firstX) {
  const __m256i steps = _mm256_setr_epi32(0, 256, 512, 768, 1024, 1280, 1536, 1792);
  const __m256i alongX = _mm256_cmpeq_epi32(x, _mm256_add_epi32(_mm256_set1_epi32(firstX), steps));
  const __m256i sameY = _mm256_cmpeq_epi32(y, _mm256_broadcastd_epi32(_mm256_castsi256_si128(y)));
  return _mm256_movemask_epi8(_mm256_and_si256(alongX, sameY)) == -1 && (firstX >> 8) + 7 <= at.lastX;
}

// Eight consecutive footprints from (firstX, firstY): each row's left texels
// are one load and its right ones the load a texel on.
CORVANE_AVX2 inline __m256i ConsecutiveGroup(const Texels& at, int firstX, int firstY) {
  const int y0 = (firstY >> 8) < at.lastY ? firstY >> 8 : at.lastY;
  const int tx = firstX & 255, ty = firstY - (y0 << 8);
  const uint8_t* upper = at.top + y0 * at.rowStep + static_cast<std::ptrdiff_t>(firstX >> 8) * 4;
  const __m256i upLeft = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper));
  if ((tx | ty) == 0) return upLeft;  // at texel centres: the texels themselves
  const uint8_t* lower = upper + at.down;
  const __m256i upRight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + 4));
  const __m256i lowLeft = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower));
  const __m256i lowRight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + 4));
  const __m256i above = _mm256_set1_epi16(static_cast<short>(256 - ty)), below = _mm256_set1_epi16(static_cast<short>(ty));
  const __m256i zero = _mm256_setzero_si256();
  // Texels 0, 1, 4, 5 (low) and 2, 3, 6, 7 (high) of each row.
  const __m256i leftLow = MixRows(_mm256_unpacklo_epi8(upLeft, zero), _mm256_unpacklo_epi8(lowLeft, zero), above, below);
  const __m256i leftHigh = MixRows(_mm256_unpackhi_epi8(upLeft, zero), _mm256_unpackhi_epi8(lowLeft, zero), above, below);
  const __m256i rightLow = MixRows(_mm256_unpacklo_epi8(upRight, zero), _mm256_unpacklo_epi8(lowRight, zero), above, below);
  const __m256i rightHigh = MixRows(_mm256_unpackhi_epi8(upRight, zero), _mm256_unpackhi_epi8(lowRight, zero), above, below);
  const __m256i pair = _mm256_set1_epi32(tx << 16 | (256 - tx));
  return PackGroup(MixColumns(_mm256_unpacklo_epi16(leftLow, rightLow), pair),
                   MixColumns(_mm256_unpackhi_epi16(leftLow, rightLow), pair),
                   MixColumns(_mm256_unpacklo_epi16(leftHigh, rightHigh), pair),
                   MixColumns(_mm256_unpackhi_epi16(leftHigh, rightHigh), pair));
}

// Asks for the cache lines of eight points' footprints ahead of their use.
CORVANE_AVX2 inline void Prefetch(const Texels& at, const int* ix, const int* iy) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ix));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(iy));
  alignas(32) int offsets[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), Locate(at, x, y).offsets);
  for (const int k : {0, 3, 7}) {  // the group's first, middle and last: its lines in most maps
    _mm_prefetch(reinterpret_cast<const char*>(at.top + offsets[k]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(at.top + at.down + offsets[k]), _MM_HINT_T0);
  }
}

// How far ahead of the loop the footprints are asked for, in points: far
// enough for a miss to be served before the loop reaches it, near enough for
// a chunk of a row (64 points, say) to be asked for whole before it starts.
constexpr int kAhead = 64;

}  // namespace

CORVANE_AVX2 void SampleSpanAvx2(const Pixel::SampleFrame& f, const int* ix, const int* iy, int count,
                                 uint8_t* dst) {
  if (f.width < 2 || !OffsetsFit(f)) {  // a pair of texels would reach past a row
    SampleSpanSse2(f, ix, iy, count, dst);
    return;
  }
  const Texels at(f);
  int i = 0;
  const int first = count < kAhead ? count : kAhead;
  for (int j = 0; j + 8 <= first; j += 8) Prefetch(at, ix + j, iy + j);
  for (; i + 8 <= count; i += 8) {
    if (i + kAhead + 8 <= count) Prefetch(at, ix + i + kAhead, iy + i + kAhead);
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ix + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(iy + i));
    const __m256i bytes =
        Consecutive(at, x, y, ix[i]) ? ConsecutiveGroup(at, ix[i], iy[i]) : GatheredGroup(at, x, y);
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
