// AVX2 loops of the 8-bit and float pixel kernels (internal to PixelKernels).
//
// Each function processes the leading whole blocks of a row and returns how
// many pixels it did; the portable kernel in PixelKernels.cpp does the rest of
// the row, and the whole row when the processor lacks AVX2. Results are bit
// for bit those of the portable loops. Call only when HasAvx2() is true; on
// other architectures the functions do nothing and return 0.
#pragma once

#include <cstdint>

#include "Zoetra/PixelKernels.h"

namespace Zoetra::Pixels::Avx2 {

// Whether the processor runs AVX2 code (checked once).
bool HasAvx2();

int Premultiply8(uint8_t* pixels, int count, int alphaIndex);
int Unpremultiply8(uint8_t* pixels, int count, int alphaIndex);

}  // namespace Zoetra::Pixels::Avx2
