#include "Zoetra/PixelKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Zoetra/PixelKernelsAvx2.h"

// 8-bit kernels treat each pixel as one little-endian 32-bit word, so that one
// vector lane holds one whole pixel and byte c of the pixel is bits 8c..8c+7.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "8-bit kernels assume little-endian words");

// The row kernels are built twice, for the x86-64 baseline and for AVX2; the
// loader picks the version the processor runs (the baseline lacks byte
// shuffles and 32-bit lane multiplies, which the 8-bit kernels live on). The
// per-layout templates below are always inlined so that each version gets
// its own copy of the loop. Kernels the compiler does not vectorise well
// start each row with a hand-written AVX2 loop (PixelKernelsAvx2.h) and
// finish it with the loop here.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define ZOETRA_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define ZOETRA_KERNEL
#endif

namespace Zoetra::Pixels {
namespace {

inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

inline uint32_t Channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFFu; }

// Eight pixels at a time as generic vectors (no instruction-set intrinsics):
// the compiler lowers them to whatever the clone being built offers, and the
// loops stay free of per-pixel branches and divisions.
using U8x32 = uint8_t __attribute__((vector_size(32)));
using U16x16 = uint16_t __attribute__((vector_size(32)));
constexpr int kBlock = 8;  // pixels per vector block

// round(x / 255) for 0 <= x <= 255 * 255, exact for every such x (255 is odd,
// so there are no halves); also lane by lane on 16-bit vectors, where x + 127
// stays below 2^16 and the compiler divides by multiplying.
template <typename T>
inline T DivideBy255(T x) {
  return (x + 127) / 255;
}

// Four pixels' channels as 16-bit lanes, each lane replaced by the alpha of
// its pixel; alpha lanes read 255 instead, so that multiplying by this and
// dividing by 255 leaves alpha itself.
template <int A>
inline U16x16 AlphaMultipliers(U16x16 v) {
  const U16x16 spread = __builtin_shufflevector(v, v, A, A, A, A, 4 + A, 4 + A, 4 + A, 4 + A, 8 + A, 8 + A, 8 + A,
                                                8 + A, 12 + A, 12 + A, 12 + A, 12 + A);
  constexpr uint16_t o = 0xFF;
  const U16x16 alphaLanes = A == 0 ? U16x16{o, 0, 0, 0, o, 0, 0, 0, o, 0, 0, 0, o, 0, 0, 0}
                                   : U16x16{0, 0, 0, o, 0, 0, 0, o, 0, 0, 0, o, 0, 0, 0, o};
  return spread | alphaLanes;
}

// The bytes of pixels 0, 1, 4, 5 (low) or 2, 3, 6, 7 (high) of a block widened
// to 16-bit lanes; the split follows the two 16-byte halves of a 32-byte
// register, so the widening and the narrowing below stay inside each half.
inline U16x16 WidenLow(U8x32 v) {
  const U8x32 z{};
  return reinterpret_cast<U16x16>(__builtin_shufflevector(v, z, 0, 32, 1, 32, 2, 32, 3, 32, 4, 32, 5, 32, 6, 32, 7, 32,
                                                          16, 32, 17, 32, 18, 32, 19, 32, 20, 32, 21, 32, 22, 32, 23,
                                                          32));
}
inline U16x16 WidenHigh(U8x32 v) {
  const U8x32 z{};
  return reinterpret_cast<U16x16>(__builtin_shufflevector(v, z, 8, 32, 9, 32, 10, 32, 11, 32, 12, 32, 13, 32, 14, 32,
                                                          15, 32, 24, 32, 25, 32, 26, 32, 27, 32, 28, 32, 29, 32, 30,
                                                          32, 31, 32));
}
// Inverse of the two widenings for lanes that hold values up to 255.
inline U8x32 Narrow(U16x16 low, U16x16 high) {
  const U8x32 l = reinterpret_cast<U8x32>(low), h = reinterpret_cast<U8x32>(high);
  return __builtin_shufflevector(l, h, 0, 2, 4, 6, 8, 10, 12, 14, 32, 34, 36, 38, 40, 42, 44, 46, 16, 18, 20, 22, 24,
                                 26, 28, 30, 48, 50, 52, 54, 56, 58, 60, 62);
}

template <int A>
inline U16x16 PremultiplyLanes(U16x16 v) {
  return DivideBy255(v * AlphaMultipliers<A>(v));
}

template <int A>
inline uint32_t PremultiplyPixel(uint32_t p) {
  const uint32_t a = Channel(p, A);
  uint32_t out = a << (8 * A);
  for (int c = 0; c < 4; ++c) {
    if (c != A) out |= DivideBy255(Channel(p, c) * a) << (8 * c);
  }
  return out;
}

template <int A>
[[gnu::always_inline]] inline void Premultiply8Impl(uint8_t* pixels, int count) {
  int i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    U8x32 v;
    std::memcpy(&v, pixels + 4 * i, sizeof v);
    const U8x32 out = Narrow(PremultiplyLanes<A>(WidenLow(v)), PremultiplyLanes<A>(WidenHigh(v)));
    std::memcpy(pixels + 4 * i, &out, sizeof out);
  }
  for (; i < count; ++i) StorePixel(pixels + 4 * i, PremultiplyPixel<A>(LoadPixel(pixels + 4 * i)));
}

// floor(n / a) for n = c * 255 + floor(a / 2), exactly, with one division per
// pixel: n * (1 / a) is within 3e-5 of n / a, a quotient that is not an
// integer lies at least 1/255 below the next integer, so adding 1e-3 before
// truncating lifts an exact quotient computed a little low and never pushes an
// inexact one over.
template <int A>
[[gnu::always_inline]] inline void Unpremultiply8Impl(uint8_t* pixels, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t p = LoadPixel(pixels + 4 * i);
    const int32_t a = static_cast<int32_t>(Channel(p, A));
    const int32_t transparent = a == 0;
    const float reciprocal = 1.0f / static_cast<float>(a + transparent);  // 1 instead of 0
    const int32_t keep = (transparent - 1) & 0xFF;                        // 0 for a transparent pixel
    const int32_t half = a >> 1;
    uint32_t out = static_cast<uint32_t>(a) << (8 * A);
    for (int c = 0; c < 4; ++c) {
      if (c == A) continue;
      const int32_t numerator = static_cast<int32_t>(Channel(p, c)) * 255 + half;
      const int32_t q = std::min(static_cast<int32_t>(static_cast<float>(numerator) * reciprocal + 1e-3f), 255);
      out |= static_cast<uint32_t>(q & keep) << (8 * c);
    }
    StorePixel(pixels + 4 * i, out);
  }
}

template <int A>
[[gnu::always_inline]] inline void PremultiplyFImpl(float* pixels, int count) {
  for (int i = 0; i < count; ++i) {
    float* p = pixels + 4 * i;
    const float a = p[A];
    for (int c = 0; c < 4; ++c) {
      // A NaN colour times a NaN alpha would give whichever NaN the compiler
      // put first; a NaN colour is multiplied by itself instead, which gives
      // its own NaN, made quiet, whatever the order.
      if (c != A) p[c] *= std::isnan(p[c]) ? p[c] : a;
    }
  }
}

template <int A>
[[gnu::always_inline]] inline void UnpremultiplyFImpl(float* pixels, int count) {
  for (int i = 0; i < count; ++i) {
    float* p = pixels + 4 * i;
    const float a = p[A];
    const bool opaqueEnough = a > 0.0f;
    const float divisor = opaqueEnough ? a : 1.0f;
    for (int c = 0; c < 4; ++c) {
      if (c != A) p[c] = opaqueEnough ? p[c] / divisor : 0.0f;
    }
  }
}

inline float SignedSqrt(float v) { return std::copysign(std::sqrt(std::fabs(v)), v); }
// Of the two NaN operands of the product the processor passes on whichever
// the compiler put first; the sign of a NaN result is cleared so that every
// build gives the same bits.
inline float SignedSquare(float v) {
  const float square = v * std::fabs(v);
  return std::isnan(square) ? std::fabs(square) : square;
}

template <int A, float (*Transfer)(float)>
[[gnu::always_inline]] inline void TransferFImpl(float* pixels, int count, bool premultiplied) {
  for (int i = 0; i < count; ++i) {
    float* p = pixels + 4 * i;
    const float a = p[A];
    for (int c = 0; c < 4; ++c) {
      if (c == A) continue;
      if (!premultiplied) {
        p[c] = Transfer(p[c]);
      } else {
        p[c] = a > 0.0f ? Transfer(p[c] / a) * a : 0.0f;
      }
    }
  }
}

template <int A>
[[gnu::always_inline]] inline void SanitiseFImpl(float* pixels, int count, FloatFrameRange* range) {
  float lo = range->minColour;
  float hi = range->maxColour;
  uint32_t replaced = 0;
  uint32_t clamped = 0;
  for (int i = 0; i < count; ++i) {
    float* p = pixels + 4 * i;
    for (int c = 0; c < 4; ++c) {
      if (!std::isfinite(p[c])) {
        p[c] = 0.0f;
        ++replaced;
      }
      if (c == A) {
        if (p[c] < 0.0f || p[c] > 1.0f) {
          p[c] = p[c] < 0.0f ? 0.0f : 1.0f;
          ++clamped;
        }
      } else {
        lo = p[c] < lo ? p[c] : lo;
        hi = p[c] > hi ? p[c] : hi;
      }
    }
  }
  range->minColour = lo;
  range->maxColour = hi;
  range->replaced += replaced;
  range->alphaClamped += clamped;
}

std::atomic<bool> g_avx2Loops{Avx2::HasAvx2()};

// How many pixels at the start of a row an AVX2 loop did: all its whole
// blocks when the loops are on, none when they are off.
template <typename... Params, typename... Args>
inline int Avx2Lead(int (*loop)(Params...), Args... args) {
  return g_avx2Loops.load(std::memory_order_relaxed) ? loop(args...) : 0;
}

// Moves a row past the pixels an AVX2 loop did.
template <typename T>
inline void Skip(T*& pixels, int& count, int done) {
  pixels += 4 * done;
  count -= done;
}

}  // namespace

bool Avx2LoopsEnabled() { return g_avx2Loops.load(); }

void EnableAvx2Loops(bool on) { g_avx2Loops.store(on && Avx2::HasAvx2()); }

void CopyBytes(void* dst, const void* src, std::size_t bytes) {
  if (dst != src) std::memmove(dst, src, bytes);
}

ZOETRA_KERNEL void ReverseChannels8(uint8_t* dst, const uint8_t* src, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t p = LoadPixel(src + 4 * i);
    StorePixel(dst + 4 * i, (p >> 24) | ((p >> 8) & 0xFF00u) | ((p << 8) & 0xFF0000u) | (p << 24));
  }
}

ZOETRA_KERNEL void ReverseChannelsF(float* dst, const float* src, int count) {
  for (int i = Avx2Lead(Avx2::ReverseChannelsF, dst, src, count); i < count; ++i) {
    const float c0 = src[4 * i], c1 = src[4 * i + 1], c2 = src[4 * i + 2], c3 = src[4 * i + 3];
    dst[4 * i] = c3;
    dst[4 * i + 1] = c2;
    dst[4 * i + 2] = c1;
    dst[4 * i + 3] = c0;
  }
}

ZOETRA_KERNEL void PermuteChannels8(uint8_t* pixels, int count, const int order[4]) {
  if (order[0] == 3 && order[1] == 2 && order[2] == 1 && order[3] == 0) {
    ReverseChannels8(pixels, pixels, count);
    return;
  }
  const int s0 = 8 * order[0], s1 = 8 * order[1], s2 = 8 * order[2], s3 = 8 * order[3];
  for (int i = Avx2Lead(Avx2::PermuteChannels8, pixels, count, order); i < count; ++i) {
    const uint32_t p = LoadPixel(pixels + 4 * i);
    StorePixel(pixels + 4 * i, ((p >> s0) & 0xFFu) | (((p >> s1) & 0xFFu) << 8) | (((p >> s2) & 0xFFu) << 16) |
                                   (((p >> s3) & 0xFFu) << 24));
  }
}

ZOETRA_KERNEL void PermuteChannelsF(float* pixels, int count, const int order[4]) {
  for (int i = Avx2Lead(Avx2::PermuteChannelsF, pixels, count, order); i < count; ++i) {
    float* p = pixels + 4 * i;
    const float in[4] = {p[0], p[1], p[2], p[3]};
    for (int c = 0; c < 4; ++c) p[c] = in[order[c]];
  }
}

ZOETRA_KERNEL void FillChannel8(uint8_t* pixels, int count, int channel, uint8_t value) {
  const uint32_t keep = ~(0xFFu << (8 * channel));
  const uint32_t set = static_cast<uint32_t>(value) << (8 * channel);
  for (int i = 0; i < count; ++i) {
    StorePixel(pixels + 4 * i, (LoadPixel(pixels + 4 * i) & keep) | set);
  }
}

ZOETRA_KERNEL void FillChannelF(float* pixels, int count, int channel, float value) {
  for (int i = Avx2Lead(Avx2::FillChannelF, pixels, count, channel, value); i < count; ++i)
    pixels[4 * i + channel] = value;
}

ZOETRA_KERNEL void Premultiply8(uint8_t* pixels, int count, int alphaIndex) {
  Skip(pixels, count, Avx2Lead(Avx2::Premultiply8, pixels, count, alphaIndex));
  if (alphaIndex == 0) {
    Premultiply8Impl<0>(pixels, count);
  } else {
    Premultiply8Impl<3>(pixels, count);
  }
}

ZOETRA_KERNEL void PremultiplyF(float* pixels, int count, int alphaIndex) {
  Skip(pixels, count, Avx2Lead(Avx2::PremultiplyF, pixels, count, alphaIndex));
  if (alphaIndex == 0) {
    PremultiplyFImpl<0>(pixels, count);
  } else {
    PremultiplyFImpl<3>(pixels, count);
  }
}

ZOETRA_KERNEL void Unpremultiply8(uint8_t* pixels, int count, int alphaIndex) {
  Skip(pixels, count, Avx2Lead(Avx2::Unpremultiply8, pixels, count, alphaIndex));
  if (alphaIndex == 0) {
    Unpremultiply8Impl<0>(pixels, count);
  } else {
    Unpremultiply8Impl<3>(pixels, count);
  }
}

ZOETRA_KERNEL void UnpremultiplyF(float* pixels, int count, int alphaIndex) {
  Skip(pixels, count, Avx2Lead(Avx2::UnpremultiplyF, pixels, count, alphaIndex));
  if (alphaIndex == 0) {
    UnpremultiplyFImpl<0>(pixels, count);
  } else {
    UnpremultiplyFImpl<3>(pixels, count);
  }
}

ZOETRA_KERNEL void Expand8ToF(float* dst, const uint8_t* src, int count) {
  for (int i = 0; i < 4 * count; ++i) dst[i] = static_cast<float>(src[i]) / 255.0f;
}

ZOETRA_KERNEL void NarrowFTo8(uint8_t* dst, const float* src, int count) {
  for (int i = 4 * Avx2Lead(Avx2::NarrowFTo8, dst, src, count); i < 4 * count; ++i) {
    float v = src[i] > 0.0f ? src[i] : 0.0f;  // NaN fails the test and becomes 0
    v = v < 1.0f ? v : 1.0f;
    dst[i] = static_cast<uint8_t>(static_cast<int32_t>(v * 255.0f + 0.5f));
  }
}

ZOETRA_KERNEL void R4FLToARGB(float* dst, const float* src, int count) {
  for (int i = Avx2Lead(Avx2::R4FLToARGB, dst, src, count); i < count; ++i) {
    const float a = src[4 * i], y = src[4 * i + 1], cb = src[4 * i + 2], cr = src[4 * i + 3];
    const float r = y + Rec709::kCrScale * cr;
    const float b = y + Rec709::kCbScale * cb;
    const float g = (y - Rec709::kKr * r - Rec709::kKb * b) / Rec709::kKg;
    dst[4 * i] = a;
    dst[4 * i + 1] = r;
    dst[4 * i + 2] = g;
    dst[4 * i + 3] = b;
  }
}

ZOETRA_KERNEL void ARGBToR4FL(float* dst, const float* src, int count) {
  for (int i = Avx2Lead(Avx2::ARGBToR4FL, dst, src, count); i < count; ++i) {
    const float a = src[4 * i], r = src[4 * i + 1], g = src[4 * i + 2], b = src[4 * i + 3];
    const float y = Rec709::kKr * r + Rec709::kKg * g + Rec709::kKb * b;
    dst[4 * i] = a;
    dst[4 * i + 1] = y;
    dst[4 * i + 2] = (b - y) / Rec709::kCbScale;
    dst[4 * i + 3] = (r - y) / Rec709::kCrScale;
  }
}

ZOETRA_KERNEL void SanitiseF(float* pixels, int count, int alphaIndex, FloatFrameRange* range) {
  Skip(pixels, count, Avx2Lead(Avx2::SanitiseF, pixels, count, alphaIndex, range));
  if (alphaIndex == 0) {
    SanitiseFImpl<0>(pixels, count, range);
  } else {
    SanitiseFImpl<3>(pixels, count, range);
  }
}

ZOETRA_KERNEL void EncodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied) {
  Skip(pixels, count, Avx2Lead(Avx2::EncodeGamma2F, pixels, count, alphaIndex, premultiplied));
  if (alphaIndex == 0) {
    TransferFImpl<0, SignedSqrt>(pixels, count, premultiplied);
  } else {
    TransferFImpl<3, SignedSqrt>(pixels, count, premultiplied);
  }
}

ZOETRA_KERNEL void DecodeGamma2F(float* pixels, int count, int alphaIndex, bool premultiplied) {
  Skip(pixels, count, Avx2Lead(Avx2::DecodeGamma2F, pixels, count, alphaIndex, premultiplied));
  if (alphaIndex == 0) {
    TransferFImpl<0, SignedSquare>(pixels, count, premultiplied);
  } else {
    TransferFImpl<3, SignedSquare>(pixels, count, premultiplied);
  }
}

}  // namespace Zoetra::Pixels
