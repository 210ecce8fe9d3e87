#include "Zoetra/GL/PixelTransferAvx2.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define ZOETRA_GL_AVX2 __attribute__((target("avx2")))

namespace ZoetraGL::Avx2 {

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();  // may run from a static initialiser, before the runtime's own detection
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

// 8-bit pixels, sixteen per step in two registers: one byte shuffle per
// register puts each pixel's third byte first and its first third.
ZOETRA_GL_AVX2 int SwapRedBlue8(unsigned char* to, const unsigned char* from, int width) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                         2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  int column = 0;
  for (; column + 16 <= width; column += 16) {
    const auto* source = reinterpret_cast<const __m256i*>(from + 4 * column);
    auto* target = reinterpret_cast<__m256i*>(to + 4 * column);
    const __m256i first = _mm256_loadu_si256(source);
    const __m256i second = _mm256_loadu_si256(source + 1);
    _mm256_storeu_si256(target, _mm256_shuffle_epi8(first, order));
    _mm256_storeu_si256(target + 1, _mm256_shuffle_epi8(second, order));
  }
  return column;
}

// Float pixels, four per step in two registers of two pixels each: an
// in-lane permute exchanges the first and third float of each pixel.
ZOETRA_GL_AVX2 int SwapRedBlueFloat(unsigned char* to, const unsigned char* from, int width) {
  constexpr int kOrder = _MM_SHUFFLE(3, 0, 1, 2);
  int column = 0;
  for (; column + 4 <= width; column += 4) {
    const auto* source = reinterpret_cast<const float*>(from) + 4 * column;
    auto* target = reinterpret_cast<float*>(to) + 4 * column;
    const __m256 first = _mm256_loadu_ps(source);
    const __m256 second = _mm256_loadu_ps(source + 8);
    _mm256_storeu_ps(target, _mm256_permute_ps(first, kOrder));
    _mm256_storeu_ps(target + 8, _mm256_permute_ps(second, kOrder));
  }
  return column;
}

}  // namespace ZoetraGL::Avx2

#else  // not x86-64: no AVX2 loops

namespace ZoetraGL::Avx2 {

bool HasAvx2() { return false; }
int SwapRedBlue8(unsigned char*, const unsigned char*, int) { return 0; }
int SwapRedBlueFloat(unsigned char*, const unsigned char*, int) { return 0; }

}  // namespace ZoetraGL::Avx2

#endif
