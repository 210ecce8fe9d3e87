#include "Zoetra/PixelKernelsAvx2.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#define ZOETRA_AVX2 __attribute__((target("avx2")))

namespace Zoetra::Pixels::Avx2 {
namespace {

// Eight pixels (32 bytes) per block. Premultiplying widens the bytes of a
// block to 16-bit lanes in two halves that follow the two 128-bit halves of
// the register: "low" holds pixels 0, 1, 4, 5 and "high" pixels 2, 3, 6, 7,
// each pixel as four lanes in channel order; packing the two halves again
// restores the block's byte order.
constexpr int kBlock = 8;

// The loops ask for the bytes this far ahead of the block they work on, so
// that the loads of a frame that is not in the core's caches overlap the
// arithmetic (measured best at 1920x1080 among 512 to 4096).
constexpr int kPrefetchAhead = 2048;

// 2^24 / a rounded up, for every alpha a (0 for a = 0). For a colour
// c <= a and n = c * 255 + floor(a / 2) <= 255.5 a:
//   floor(n * kReciprocal[a] / 2^24) = floor(n / a)   exactly,
// since the reciprocal is at most 1 above 2^24 / a, which adds less than
// 255.5 a / 2^24 < 1 / a to the quotient (a <= 255), less than the distance
// from any inexact n / a up to the next integer. The quotient is at most 255,
// so n * kReciprocal[a] / 2^16 stays below 2^16.
constexpr std::array<uint32_t, 256> MakeReciprocals() {
  std::array<uint32_t, 256> table{};
  for (uint32_t a = 1; a < 256; ++a) table[a] = ((1u << 24) + a - 1) / a;
  return table;
}
constexpr std::array<uint32_t, 256> kReciprocal = MakeReciprocals();

// Byte-shuffle controls (the same in both 128-bit halves; -1 writes zero).
// Alpha of each pixel into all four bytes of the pixel.
template <int A>
ZOETRA_AVX2 inline __m256i AlphaBytes() {
  return _mm256_setr_epi8(A, A, A, A, 4 + A, 4 + A, 4 + A, 4 + A, 8 + A, 8 + A, 8 + A, 8 + A, 12 + A, 12 + A, 12 + A,
                          12 + A, A, A, A, A, 4 + A, 4 + A, 4 + A, 4 + A, 8 + A, 8 + A, 8 + A, 8 + A, 12 + A, 12 + A,
                          12 + A, 12 + A);
}

// Byte b of each pixel's 32-bit value into both of its 16-bit halves.
template <int B>
ZOETRA_AVX2 inline __m256i ByteToWords() {
  return _mm256_setr_epi8(B, -1, B, -1, 4 + B, -1, 4 + B, -1, 8 + B, -1, 8 + B, -1, 12 + B, -1, 12 + B, -1, B, -1, B,
                          -1, 4 + B, -1, 4 + B, -1, 8 + B, -1, 8 + B, -1, 12 + B, -1, 12 + B, -1);
}
// 16-bit word w of each pixel's 32-bit value into both of its halves.
template <int W>
ZOETRA_AVX2 inline __m256i WordToWords() {
  constexpr char a = 2 * W, b = 2 * W + 1;
  return _mm256_setr_epi8(a, b, a, b, 4 + a, 4 + b, 4 + a, 4 + b, 8 + a, 8 + b, 8 + a, 8 + b, 12 + a, 12 + b, 12 + a,
                          12 + b, a, b, a, b, 4 + a, 4 + b, 4 + a, 4 + b, 8 + a, 8 + b, 8 + a, 8 + b, 12 + a, 12 + b,
                          12 + a, 12 + b);
}

// 0xFF in the alpha byte of every pixel.
template <int A>
ZOETRA_AVX2 inline __m256i AlphaMask() {
  return _mm256_set1_epi32(static_cast<int>(0xFFu << (8 * A)));
}

// round(x / 255) for 16-bit lanes 0 <= x <= 255 * 255: floor((x + 127) / 255),
// the division done as a multiply by 2^23 / 255 rounded up.
ZOETRA_AVX2 inline __m256i DivideBy255(__m256i x) {
  const __m256i biased = _mm256_add_epi16(x, _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(biased, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

template <int A>
ZOETRA_AVX2 inline __m256i PremultiplyBlock(__m256i v) {
  const __m256i zero = _mm256_setzero_si256();
  // Each lane's multiplier: its pixel's alpha, 255 in the alpha lane itself.
  const __m256i alpha = _mm256_or_si256(_mm256_shuffle_epi8(v, AlphaBytes<A>()), AlphaMask<A>());
  const __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), _mm256_unpacklo_epi8(alpha, zero));
  const __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), _mm256_unpackhi_epi8(alpha, zero));
  return _mm256_packus_epi16(DivideBy255(low), DivideBy255(high));
}

// floor(n * r / 2^16) for 16-bit n and a 25-bit r given as its high and low
// 16-bit words, when the result is below 2^16: the high word's product plus
// the top half of the low word's product. Its high byte is floor(n * r / 2^24).
ZOETRA_AVX2 inline __m256i MultiplyHigh16(__m256i n, __m256i rHigh, __m256i rLow) {
  return _mm256_add_epi16(_mm256_mullo_epi16(n, rHigh), _mm256_mulhi_epu16(n, rLow));
}

// Quotients for two channels of each pixel, one per 16-bit half, in the high
// byte of each half: colour c (already at most alpha), half = floor(alpha / 2).
ZOETRA_AVX2 inline __m256i DivideChannels(__m256i c, __m256i half, __m256i rHigh, __m256i rLow) {
  const __m256i n = _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(c, 8), c), half);
  return MultiplyHigh16(n, rHigh, rLow);
}

// min(255, floor((c * 255 + floor(a / 2)) / a)), 0 for a = 0: a colour at or
// above alpha gives 255 (or 0 for a = 0), so colours are first lowered to
// alpha, which keeps every quotient in range. The channels are worked on in
// place, as the even (0, 2) and the odd (1, 3) bytes of each pixel in 16-bit
// lanes, which needs no widening of the block.
template <int A>
ZOETRA_AVX2 inline __m256i UnpremultiplyBlock(__m256i v) {
  const __m256i index = A == 0 ? _mm256_and_si256(v, _mm256_set1_epi32(0xFF)) : _mm256_srli_epi32(v, 24);
  const __m256i r = _mm256_i32gather_epi32(reinterpret_cast<const int*>(kReciprocal.data()), index, 4);
  const __m256i rLow = _mm256_shuffle_epi8(r, WordToWords<0>()), rHigh = _mm256_shuffle_epi8(r, WordToWords<1>());
  const __m256i alpha = _mm256_shuffle_epi8(v, ByteToWords<A>());
  const __m256i half = _mm256_srli_epi16(alpha, 1);
  const __m256i even = _mm256_min_epu16(_mm256_and_si256(v, _mm256_set1_epi16(0xFF)), alpha);
  const __m256i odd = _mm256_min_epu16(_mm256_srli_epi16(v, 8), alpha);
  const __m256i quotients =
      _mm256_or_si256(_mm256_srli_epi16(DivideChannels(even, half, rHigh, rLow), 8),
                      _mm256_and_si256(DivideChannels(odd, half, rHigh, rLow), _mm256_set1_epi16(-256)));
  return _mm256_blendv_epi8(quotients, v, AlphaMask<A>());
}

// The block steps, as objects so that the loop below can take any of them.
template <int A>
struct Premultiplier {
  ZOETRA_AVX2 __m256i operator()(__m256i v) const { return PremultiplyBlock<A>(v); }
};
template <int A>
struct Unpremultiplier {
  ZOETRA_AVX2 __m256i operator()(__m256i v) const { return UnpremultiplyBlock<A>(v); }
};
// Byte i of each pixel becomes byte order[i] of that pixel.
struct Permuter {
  __m256i control;
  ZOETRA_AVX2 __m256i operator()(__m256i v) const { return _mm256_shuffle_epi8(v, control); }
};

template <typename Block>
ZOETRA_AVX2 int ForEachBlock(uint8_t* pixels, int count, Block block) {
  int i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    auto* p = reinterpret_cast<__m256i*>(pixels + 4 * i);
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
    _mm256_storeu_si256(p, block(_mm256_loadu_si256(p)));
  }
  return i;
}

}  // namespace

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();  // may run before the library's own detection, from a static initialiser
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

ZOETRA_AVX2 int Premultiply8(uint8_t* pixels, int count, int alphaIndex) {
  return alphaIndex == 0 ? ForEachBlock(pixels, count, Premultiplier<0>{})
                         : ForEachBlock(pixels, count, Premultiplier<3>{});
}

ZOETRA_AVX2 int Unpremultiply8(uint8_t* pixels, int count, int alphaIndex) {
  return alphaIndex == 0 ? ForEachBlock(pixels, count, Unpremultiplier<0>{})
                         : ForEachBlock(pixels, count, Unpremultiplier<3>{});
}

ZOETRA_AVX2 int PermuteChannels8(uint8_t* pixels, int count, const int order[4]) {
  alignas(32) uint8_t control[32];
  for (int i = 0; i < 32; ++i) control[i] = static_cast<uint8_t>((i & ~3) + order[i & 3]);
  return ForEachBlock(pixels, count, Permuter{_mm256_load_si256(reinterpret_cast<const __m256i*>(control))});
}

}  // namespace Zoetra::Pixels::Avx2

#else  // not x86-64: no AVX2 loops

namespace Zoetra::Pixels::Avx2 {

bool HasAvx2() { return false; }
int Premultiply8(uint8_t*, int, int) { return 0; }
int Unpremultiply8(uint8_t*, int, int) { return 0; }
int PermuteChannels8(uint8_t*, int, const int*) { return 0; }

}  // namespace Zoetra::Pixels::Avx2

#endif
