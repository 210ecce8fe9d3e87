// AVX2 loops of the red/blue exchange of PixelTransfer.cpp (internal to it).
//
// Each function copies the leading whole blocks of a row of `width` pixels
// from `from` to `to`, exchanging the first and third channel of every pixel,
// and returns how many pixels it did; the SSE loop in PixelTransfer.cpp does
// the rest of the row. Call only when HasAvx2() is true; on other
// architectures the functions do nothing and return 0.
#pragma once

namespace ZoetraGL::Avx2 {

// Whether the processor runs AVX2 code (checked once).
bool HasAvx2();

int SwapRedBlue8(unsigned char* to, const unsigned char* from, int width);
int SwapRedBlueFloat(unsigned char* to, const unsigned char* from, int width);

}  // namespace ZoetraGL::Avx2
