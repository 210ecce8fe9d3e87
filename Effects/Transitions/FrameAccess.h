// Reading and writing the pixels of effect frames on the CPU.
//
// FrameView is a checked view of a FrameParams record: rows are addressed in
// picture order (row 0 at the top, whatever the storage order and the sign of
// the span), and only width x depth bytes of each row are ever touched. The
// four pixel layouts are traits types with Load / Store; every transition
// function is instantiated once per layout, so the per-pixel code has no
// branches on the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Contract/EffectRecords.h"
#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

// A frame whose geometry has been checked.
struct FrameView {
  uint8_t* base = nullptr;  // row 0 in storage order
  int width = 0;
  int height = 0;
  std::ptrdiff_t span = 0;
  bool flipped = false;  // storage row 0 is the bottom row of the picture

  bool Empty() const { return base == nullptr; }
  // Row `y` of the picture, counted from the top.
  uint8_t* PictureRow(int y) const {
    const int storageRow = flipped ? height - 1 - y : y;
    return base + storageRow * span;
  }
};

// Checks a frame's geometry: a supported format with its depth, positive
// sizes, and rows that do not overlap (|span| at least width x depth).
inline bool MakeFrameView(const FrameParams& frame, FrameView* view) {
  const int depth = PixelFormatDepth(frame.format);
  if (frame.buffer == nullptr || depth == 0 || frame.depth != depth) return false;
  if (frame.width <= 0 || frame.height <= 0) return false;
  const long long rowBytes = static_cast<long long>(frame.width) * depth;
  const long long span = frame.span;
  if ((span < 0 ? -span : span) < rowBytes) return false;
  view->base = static_cast<uint8_t*>(frame.buffer);
  view->width = frame.width;
  view->height = frame.height;
  view->span = static_cast<std::ptrdiff_t>(frame.span);
  view->flipped = frame.flipped;
  return true;
}

// The byte range [first, last) a frame's rows occupy in memory.
inline void FrameExtent(const FrameView& view, int depth, const uint8_t** first, const uint8_t** last) {
  const std::ptrdiff_t lastRowOffset = (view.height - 1) * view.span;
  const uint8_t* a = view.base;
  const uint8_t* b = view.base + lastRowOffset;
  if (b < a) std::swap(a, b);
  *first = a;
  *last = b + static_cast<std::ptrdiff_t>(view.width) * depth;
}

namespace Pixel {

inline constexpr float kInv255 = 1.0f / 255.0f;

// 0..1 to 0..255 with rounding; out-of-range values are clamped and NaN
// gives 0. Written as two selects that compile to vector max and min.
inline uint8_t Quantize(float v) {
  v = v > 0.0f ? v : 0.0f;
  v = v < 1.0f ? v : 1.0f;
  return static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
}

inline float LoadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreFloat(uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }

// One pixel layout: 8-bit or float channels, and where red, green, blue and
// alpha lie within a pixel. Rows are converted channel by channel in memory
// order (loops the compiler turns into vector code); the channel order is
// applied when a single pixel is read or written.
template <bool Float, int R, int G, int B, int A>
struct Layout {
  static constexpr int kDepth = Float ? 16 : 4;
  static constexpr int kRed = R, kGreen = G, kBlue = B, kAlpha = A;

  static float Channel(const uint8_t* p, int c) { return Float ? LoadFloat(p + 4 * c) : p[c] * kInv255; }
  static Vec4 Load(const uint8_t* p) { return {Channel(p, R), Channel(p, G), Channel(p, B), Channel(p, A)}; }

  // `count` pixels to 4 x count floats in memory order, and back. Float frames
  // keep values outside 0..1 (super-whites) as they are; 8-bit ones clamp.
  static void LoadRow(const uint8_t* p, int count, float* dst) {
    if constexpr (Float) {
      std::memcpy(dst, p, static_cast<std::size_t>(count) * 16);
    } else {
      for (int i = 0; i < 4 * count; ++i) dst[i] = p[i] * kInv255;
    }
  }
  static void StoreRow(const float* src, int count, uint8_t* p) {
    if constexpr (Float) {
      std::memcpy(p, src, static_cast<std::size_t>(count) * 16);
    } else {
      for (int i = 0; i < 4 * count; ++i) p[i] = Quantize(src[i]);
    }
  }
  static Vec4 FromMemoryOrder(const float* f) { return {f[R], f[G], f[B], f[A]}; }
  static void ToMemoryOrder(Vec4 c, float* f) {
    f[R] = c.r;
    f[G] = c.g;
    f[B] = c.b;
    f[A] = c.a;
  }
};

using Bgra8 = Layout<false, 2, 1, 0, 3>;
using Argb8 = Layout<false, 1, 2, 3, 0>;
using Bgra32 = Layout<true, 2, 1, 0, 3>;
using Argb32 = Layout<true, 1, 2, 3, 0>;

// Four channels in memory order, as one vector (GCC and Clang vector extensions).
using Float4 = float __attribute__((vector_size(16)));
using Byte4 = uint8_t __attribute__((vector_size(4)));

// A frame prepared for bilinear sampling: its picture row 0 and the signed
// step between picture rows (so no row lookup tests the storage order), and
// its size as floats, all computed once per render.
struct SampleFrame {
  const uint8_t* top = nullptr;  // picture row 0
  std::ptrdiff_t rowStep = 0;    // bytes from one picture row to the next
  int width = 0;
  int height = 0;
  float widthF = 0.0f;
  float heightF = 0.0f;

  SampleFrame() = default;
  explicit SampleFrame(const FrameView& f)
      : top(f.Empty() ? nullptr : f.PictureRow(0)),
        rowStep(f.flipped ? -f.span : f.span),
        width(f.width),
        height(f.height),
        widthF(static_cast<float>(f.width)),
        heightF(static_cast<float>(f.height)) {}
  bool Empty() const { return top == nullptr; }
};

// One pixel's four channels in memory order, as 0..1 floats for 8-bit layouts.
template <class Format>
inline Float4 LoadPixel(const uint8_t* p) {
  if constexpr (Format::kDepth == 16) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
#if defined(__SSE2__)
    // Compilers convert byte vectors one lane at a time; two unpacks with
    // zero and one conversion do all four.
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
    return _mm_cvtepi32_ps(lanes) * kInv255;
#else
    Byte4 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return __builtin_convertvector(bytes, Float4) * kInv255;
#endif
  }
}

// Where a bilinear sample reads: the texel left of and above the sample
// point, and whether the texels right of and below it exist (at the right and
// bottom edges the edge texel repeats).
struct Footprint {
  const uint8_t* upper;
  const uint8_t* lower;
  std::ptrdiff_t left;
  std::ptrdiff_t right;
};

inline Footprint FootprintAt(const SampleFrame& f, int x0, int y0, int depth) {
  const std::ptrdiff_t left = static_cast<std::ptrdiff_t>(x0) * depth;
  const uint8_t* upper = f.top + y0 * f.rowStep;
  return {upper, y0 + 1 < f.height ? upper + f.rowStep : upper, left, x0 + 1 < f.width ? left + depth : left};
}

// v clamped to [0, hi] for hi >= 0, NaN to 0, without branches: the
// compilers keep branches for such selects, and sample points far outside
// the frame make them mispredict.
inline float ClampTexel(float v, float hi) {
#if defined(__SSE2__)
  return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(v), _mm_setzero_ps()), _mm_set_ss(hi)));
#else
  return Clamp(v, 0.0f, hi);
#endif
}

// The sample point in texels, clamped to the texel centres of the frame.
inline float TexelX(const SampleFrame& f, Vec2 uv) { return ClampTexel(uv.x * f.widthF - 0.5f, f.widthF - 1.0f); }
inline float TexelY(const SampleFrame& f, Vec2 uv) { return ClampTexel(uv.y * f.heightF - 0.5f, f.heightF - 1.0f); }

#if defined(__SSE2__)
// The bilinear sample of an 8-bit frame in fixed point, at a sample point in
// 256ths of a texel (clamped to the frame's texel centres): the two rows are
// mixed in 16-bit lanes and the two columns in 32-bit ones, giving each
// channel's value times 32768. At a texel centre it is exactly the texel's
// value times 32768.
inline __m128i MixFootprint(__m128i upper, __m128i lower, int tx, int ty);

inline __m128i SampleFixed(const SampleFrame& f, int ix, int iy) {
  const Footprint at = FootprintAt(f, ix >> 8, iy >> 8, 4);
  auto pair = [](const uint8_t* row, std::ptrdiff_t left, std::ptrdiff_t right) {
    uint32_t l, r;
    std::memcpy(&l, row + left, sizeof l);
    std::memcpy(&r, row + right, sizeof r);
    const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(l)), _mm_cvtsi32_si128(static_cast<int>(r)));
    return _mm_unpacklo_epi8(both, _mm_setzero_si128());  // left then right, 16 bits a channel
  };
  return MixFootprint(pair(at.upper, at.left, at.right), pair(at.lower, at.left, at.right), ix & 255, iy & 255);
}

// The same for a frame at least two texels wide and tall: the footprint is
// kept inside the frame (its fraction reaching 256 at the last texel), so
// that each row's two texels are one 8-byte load.
inline __m128i SampleFixedInside(const SampleFrame& f, int ix, int iy) {
  const int x0 = (ix >> 8) < f.width - 2 ? ix >> 8 : f.width - 2;
  const int y0 = (iy >> 8) < f.height - 2 ? iy >> 8 : f.height - 2;
  const uint8_t* upper = f.top + y0 * f.rowStep + static_cast<std::ptrdiff_t>(x0) * 4;
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
  const __m128i low = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + f.rowStep)), zero);
  return MixFootprint(up, low, ix - (x0 << 8), iy - (y0 << 8));
}

// The texels left and right of a sample point in the upper and the lower
// row (16 bits a channel, left then right), mixed with the fractions tx and
// ty in 256ths (up to 256 each).
inline __m128i MixFootprint(__m128i upper, __m128i lower, int tx, int ty) {
  // Rows: upper (256 - ty) + lower ty is at most 255 x 256, which fits 16
  // unsigned bits; halved (rounded) it fits the signed lanes of the next step.
  const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(upper, _mm_set1_epi16(static_cast<short>(256 - ty))),
                                     _mm_mullo_epi16(lower, _mm_set1_epi16(static_cast<short>(ty))));
  const __m128i halved = _mm_srli_epi16(_mm_add_epi16(rows, _mm_set1_epi16(1)), 1);
  // Columns: each channel's left and right values side by side, weighed and summed.
  const __m128i sides = _mm_unpacklo_epi16(halved, _mm_srli_si128(halved, 8));
  return _mm_madd_epi16(sides, _mm_set1_epi32((tx << 16) | (256 - tx)));
}

// The same at normalised picture coordinates, as floats: the sample point is
// rounded to 256ths of a texel, so at a texel centre (and within half a 256th
// of one) it gives exactly the texel's value, the same floats as LoadPixel;
// elsewhere it is within a 256th of a level of the float sample.
inline Float4 SampleBytes(const SampleFrame& f, Vec2 uv) {
  const int ix = static_cast<int>(TexelX(f, uv) * 256.0f + 0.5f);
  const int iy = static_cast<int>(TexelY(f, uv) * 256.0f + 0.5f);
  return _mm_cvtepi32_ps(SampleFixed(f, ix, iy)) * (kInv255 / 32768.0f);
}
#endif

// Bilinear sample at normalised picture coordinates (0..1 from the top-left
// corner to the bottom-right one; texel centres at (i + 0.5) / size), with
// its channels in memory order. Outside the frame the edge pixels repeat.
// The same steps as sampleTex in the prelude; the four channels of each
// texel are converted and mixed as one vector.
template <class Format>
inline Float4 SampleStored(const SampleFrame& f, Vec2 uv) {
#if defined(__SSE2__)
  if constexpr (Format::kDepth == 4) return SampleBytes(f, uv);
#endif
  const float fx = TexelX(f, uv), fy = TexelY(f, uv);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  const Footprint at = FootprintAt(f, x0, y0, Format::kDepth);
  const Float4 high = LoadPixel<Format>(at.upper + at.left) * (1.0f - tx) + LoadPixel<Format>(at.upper + at.right) * tx;
  const Float4 low = LoadPixel<Format>(at.lower + at.left) * (1.0f - tx) + LoadPixel<Format>(at.lower + at.right) * tx;
  return high * (1.0f - ty) + low * ty;
}

// The same sample as a colour in logical order.
template <class Format>
inline Vec4 Sample(const SampleFrame& f, Vec2 uv) {
  const Float4 v = SampleStored<Format>(f, uv);
  return {v[Format::kRed], v[Format::kGreen], v[Format::kBlue], v[Format::kAlpha]};
}

}  // namespace Pixel
}  // namespace Transitions
