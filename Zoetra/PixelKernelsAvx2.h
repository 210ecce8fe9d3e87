// AVX2 loops of the pixel kernels (internal to PixelKernels).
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
int PermuteChannels8(uint8_t* pixels, int count, const int order[4]);

// Float kernels (PixelKernelsAvx2Float.cpp).
int NarrowFTo8(uint8_t* dst, const float* src, int count);
int PermuteChannelsF(float* pixels, int count, const int order[4]);
int ReverseChannelsF(float* dst, const float* src, int count);
int FillChannelF(float* pixels, int count, int channel, float value);
int PremultiplyF(float* pixels, int count, int alphaIndex);
int UnpremultiplyF(float* pixels, int count, int alphaIndex);
int R4FLToARGB(float* dst, const float* src, int count);
int ARGBToR4FL(float* dst, const float* src, int count);
int SanitiseF(float* pixels, int count, int alphaIndex, FloatFrameRange* range);
int EncodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied);
int DecodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied);

}  // namespace Zoetra::Pixels::Avx2
