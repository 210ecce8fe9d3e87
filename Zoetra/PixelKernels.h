// Per-row pixel kernels of the frame processor.
//
// Every function works on one row of `count` four-channel pixels: 8-bit pixels
// are four bytes, float pixels four 32-bit floats. The channel that holds alpha
// is given as an index (0 for A-first layouts, 3 for B-first ones). A kernel
// that takes a source and a destination accepts the same pointer for both (in
// place); other overlaps are not allowed. The kernels validate nothing: the
// frame layer (FrameOps) checks geometry before any row is touched.
//
// The loops are written so that the compiler vectorises them; keep them free
// of calls and of branches that depend on the data where possible.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zoetra::Pixels {

// Most kernels start each row with a hand-written AVX2 loop when the
// processor has AVX2; turning the loops off makes them run their portable
// loops only, which give the same bytes. Tests and benchmarks use this to
// compare the two; turning them on has no effect without AVX2.
bool Avx2LoopsEnabled();
void EnableAvx2Loops(bool on);

// Plain copy of `bytes` bytes (memmove semantics).
void CopyBytes(void* dst, const void* src, std::size_t bytes);

// Channel order reversed: A,R,G,B <-> B,G,R,A.
void ReverseChannels8(uint8_t* dst, const uint8_t* src, int count);
void ReverseChannelsF(float* dst, const float* src, int count);

// In place: channel i of every pixel becomes the old channel order[i]. Each
// entry of `order` is 0..3 (checked by the caller).
void PermuteChannels8(uint8_t* pixels, int count, const int order[4]);
void PermuteChannelsF(float* pixels, int count, const int order[4]);

// In place: one channel of every pixel set to a value.
void FillChannel8(uint8_t* pixels, int count, int channel, uint8_t value);
void FillChannelF(float* pixels, int count, int channel, float value);

// In place: colour channels multiplied by alpha. 8-bit results are rounded to
// nearest: c' = round(c * a / 255), exactly.
void Premultiply8(uint8_t* pixels, int count, int alphaIndex);
void PremultiplyF(float* pixels, int count, int alphaIndex);

// In place: colour channels divided by alpha. 8-bit: c' = min(255,
// floor((c * 255 + floor(a / 2)) / a)), i.e. rounded to nearest with halves up;
// a pixel with alpha 0 keeps colour 0. Float: c / a, colour 0 where a <= 0.
void Unpremultiply8(uint8_t* pixels, int count, int alphaIndex);
void UnpremultiplyF(float* pixels, int count, int alphaIndex);

// Depth changes with the channel order kept: 8-bit value v becomes v / 255;
// float value f becomes round(clamp(f, 0, 1) * 255) (NaN becomes 0).
void Expand8ToF(float* dst, const uint8_t* src, int count);
void NarrowFTo8(uint8_t* dst, const float* src, int count);

// R4FL: four floats per pixel in the order A, Y', Cb, Cr (full range, Rec. 709
// coefficients Kr = 0.2126, Kb = 0.0722; Y' nominally 0..1, Cb and Cr
// nominally -0.5..0.5, centred on 0). Alpha passes through unchanged and the
// colour is converted as it stands (premultiplied or not):
//   Y' = Kr R + Kg G + Kb B,  Cb = (B - Y') / (2 (1 - Kb)),  Cr = (R - Y') / (2 (1 - Kr))
//   R = Y' + 2 (1 - Kr) Cr,   B = Y' + 2 (1 - Kb) Cb,        G = (Y' - Kr R - Kb B) / Kg
// Float ARGB is A, R, G, B.
void R4FLToARGB(float* dst, const float* src, int count);
void ARGBToR4FL(float* dst, const float* src, int count);

// The Rec. 709 coefficients of the R4FL conversions and the chroma scales
// derived from them, shared by every version of the loops.
namespace Rec709 {
inline constexpr float kKr = 0.2126f;
inline constexpr float kKb = 0.0722f;
inline constexpr float kKg = 1.0f - kKr - kKb;
inline constexpr float kCrScale = 2.0f * (1.0f - kKr);  // 1.5748
inline constexpr float kCbScale = 2.0f * (1.0f - kKb);  // 1.8556
}  // namespace Rec709

// Range of the colour values a float frame held (the record of the first float
// input step; 16 bytes, zeroed by the caller).
struct FloatFrameRange {
  float minColour;        // smallest finite colour value met
  float maxColour;        // largest finite colour value met
  uint32_t replaced;      // channels that were NaN or infinite and became 0
  uint32_t alphaClamped;  // alpha values moved into 0..1
};
static_assert(sizeof(FloatFrameRange) == 16);

// First float input step, in place: NaN and infinite channels become 0, alpha
// is clamped to 0..1, and the counts and the range of colour values are added
// to `range` (a fresh range starts with minColour +inf and maxColour -inf).
void SanitiseF(float* pixels, int count, int alphaIndex, FloatFrameRange* range);

// Second float input step and the float output step: a gamma-2 transfer of the
// colour channels, alpha untouched. Encode takes the signed square root
// (sign(c) * sqrt(|c|)), Decode the signed square (c * |c|); Decode undoes
// Encode. With `premultiplied` the transfer is applied to the straight colour
// (c / a), and the result multiplied by alpha again; pixels with alpha <= 0
// then get colour 0.
void EncodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied);
void DecodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied);

}  // namespace Zoetra::Pixels
