// The row plumbing of the transitions that lay one sampled picture over
// another layer: a panel, a card, a face of a box, a bent sheet. Such a
// transition says, per pixel and without branches, where it looks and how
// much the look covers,
//
//   static Look LookAt(const Setup& f, Vec2 uv, Vec2 px);  // Setup: what PrepareShading gives
//   static UnderLayer Under(const Setup& f);               // the layer below, for the whole render
//
// and keeps Shade(f, uv, px, s) for the pixels LookAt hands back (a cover
// below 0): where a sheet curls over itself, say. Every other pixel is
//
//   Mix(Mix(under.colour, current pixel of under's input, under.current) * underLight,
//       sample of the top input at (x, y) * light, cover)
//
// with the lights on the colour channels only. A transition may also work out
// a whole chunk of a row's looks at once, four pixels at a time (FloatLanes.h),
//
//   static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out);
//
// giving what LookAt gives pixel by pixel; 8-bit frames then use it. Without
// it the looks of a chunk are worked out in one loop of LookAt. For 8-bit
// frames the samples are taken a span at a time (SpanSampling.h) and the
// mixes done in fixed point (exact where a pixel is wholly one input's texel,
// within a level or two elsewhere), and a chunk wholly under a plain input is
// copied.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Common/ParallelRows.h"
#include "Effects/Transitions/FloatLanes.h"
#include "Effects/Transitions/FrameAccess.h"
#include "Effects/Transitions/ShadingMath.h"
#include "Effects/Transitions/Space.h"
#include "Effects/Transitions/SpanSampling.h"
#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

// What one output pixel shows: a sample of one input over the layer below.
struct Look {
  float x = 0.0f;           // the sample point, in normalised picture coordinates of the top input
  float y = 0.0f;
  float second = 0.0f;      // the top input: 0 the first, 1 the second
  float light = 1.0f;       // brightness of the sample, 0..1
  float cover = 0.0f;       // share of the sample, 0..1; below 0 the pixel is shaded by Shade
  float underLight = 1.0f;  // brightness of the layer below, 0..1
};

// The layer below the samples of one render: a colour mixed with the current
// pixel of one input.
struct UnderLayer {
  Vec4 colour;           // opaque or transparent, logical order
  float current = 1.0f;  // share of the input's pixel
  bool second = false;   // that input is the second one
};

template <class T, class Setup>
concept LooksUp = requires(const Setup& f, Vec2 v) {
  { T::LookAt(f, v, v) } -> std::same_as<Look>;
  { T::Under(f) } -> std::same_as<UnderLayer>;
};

// T shades the pixels LookAt hands back itself.
template <class T, class Setup, class Sources>
concept HandsBack = requires(const Setup& f, Vec2 v, const Sources& s) { T::Shade(f, v, v, s); };

// The float form of one pixel, for float frames and for the reference.
template <class T, class Setup, class Sources>
Vec4 ShadeLook(const Setup& f, const Look& l, Vec2 uv, Vec2 px, const Sources& s) {
  if constexpr (HandsBack<T, Setup, Sources>) {
    if (l.cover < 0.0f) return T::Shade(f, uv, px, s);
  }
  const auto under = [&] {
    const UnderLayer u = T::Under(f);
    const Vec4 current = u.current > 0.0f ? (u.second ? s.B() : s.A()) : Vec4{};
    return ScaleRgb(Mix(u.colour, current, u.current), l.underLight);
  };
  const auto top = [&] {
    const Vec2 q{l.x, l.y};
    return ScaleRgb(l.second > 0.5f ? s.B(q) : s.A(q), l.light);
  };
  if (l.cover <= 0.0f) return under();
  if (l.cover >= 1.0f) return top();
  return Mix(under(), top(), l.cover);
}

// T seen through ShadeLook, for the per-pixel plumbing.
template <class T>
struct ThroughLooks {
  static auto PrepareShading(const ShadeConstants& k) { return T::PrepareShading(k); }
  template <class Setup, class Sources>
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2 px, const Sources& s) {
    return ShadeLook<T>(f, T::LookAt(f, uv, px), uv, px, s);
  }
};

#if defined(__SSE2__)
// The fixed-point looks of one chunk of a row, for 8-bit frames.
struct ChunkLooks {
  int ix[kChunk], iy[kChunk];  // sample points in 256ths of a texel, clamped to the top input
  int second[kChunk];          // 1 where the top input is the second one
  int light[kChunk], underLight[kChunk], cover[kChunk];  // in 256ths
  int shade[kChunk];           // 1 where the pixel is handed back
  bool allUnder = false, anyShaded = false;
  bool allCovered = false;                   // every pixel wholly the top input's sample
  bool oneLight = false, oneUnderLight = false;  // every pixel has light[0], underLight[0]
  bool anyFirst = false, anySecond = false;  // some look samples the first input, the second
};

// The looks of one chunk of a row, field by field (see Look), as a transition
// that works a whole chunk out at once writes them.
struct LookLanes {
  float x[kChunk], y[kChunk], second[kChunk], light[kChunk], cover[kChunk], underLight[kChunk];
};

// Where a chunk lies: pixel `i` of it has uv (U(i), v) and px (first + i, py).
struct ChunkPlace {
  int first = 0, count = 0;
  float perWidth = 0.0f;  // 1 / the frame's width in pixels
  float v = 0.0f, py = 0.0f;
  // px.x and uv.x of pixels i to i + 3, as the per-pixel plumbing works them out.
  F4 X(int i) const { return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first + i), _mm_setr_epi32(0, 1, 2, 3))); }
  F4 U(int i) const { return (X(i) + 0.5f) * perWidth; }
};

// The pixels of the output a transition's top layer may show on, for one
// whose top layer lies inside a box: outside it every look is the under
// layer alone (cover 0, under light 1, none handed back), and the 8-bit rows
// write those chunks without working their looks out. In pixels (px), both
// ends included; by default the whole plane.
struct PixelBox {
  float left = -1e30f, top = -1e30f, right = 1e30f, bottom = 1e30f;
  // The pixels whose uv lie between `lo` and `hi`, grown by `grow` pixels each way.
  static PixelBox OfUv(Vec2 lo, Vec2 hi, Vec2 size, float grow) {
    return {lo.x * size.x - 0.5f - grow, lo.y * size.y - 0.5f - grow, hi.x * size.x - 0.5f + grow,
            hi.y * size.y - 0.5f + grow};
  }
  // Whether the pixels `first` to `last` of row `y` all lie outside.
  bool Outside(int first, int last, float y) const {
    return y < top || y > bottom || static_cast<float>(last) < left || static_cast<float>(first) > right;
  }
};

// T gives the box its top layer lies in for a render.
template <class T, class Setup>
concept Bounded = requires(const Setup& f) {
  { T::Bounds(f) } -> std::same_as<PixelBox>;
};

// The box of a flat shape as the eye sees it (SeenExtent), grown by two
// pixels for the soft edges; the whole plane where no box holds it.
inline PixelBox SeenBox(const Vec3* corners, int count, float eye, float aspect, TurnWeights way, Vec2 size) {
  Vec2 lo, hi;
  return SeenExtent(corners, count, eye, aspect, way, &lo, &hi) ? PixelBox::OfUv(lo, hi, size, 2.0f) : PixelBox{};
}

// T also works out the looks of a chunk four pixels at a time, as LookAt
// gives them pixel by pixel: it fills lanes 0 to count - 1 (rounded up to a
// multiple of four, at most kChunk) of `out`.
template <class T, class Setup>
concept LooksAlong = requires(const Setup& f, const ChunkPlace& at, LookLanes* out) { T::LooksAlong(f, at, out); };

// Puts one look into lane `i`, for the pixels a per-row form works out one at a time.
inline void PutLook(const Look& l, int i, LookLanes* out) {
  out->x[i] = l.x;
  out->y[i] = l.y;
  out->second[i] = l.second;
  out->light[i] = l.light;
  out->cover[i] = l.cover;
  out->underLight[i] = l.underLight;
}

namespace LayerBytes {

inline int Weight(float v) { return static_cast<int>(Min(Max(v, 0.0f), 1.0f) * 256.0f + 0.5f); }

// The fixed-point form of the look of pixel `i` of a chunk; `sizeA` and
// `sizeB` are the inputs' sizes in texels (values, so that the loop that
// calls this reads no memory but the looks).
[[gnu::always_inline]] inline void Weigh(const Look& l, int i, Vec2 sizeA, Vec2 sizeB, ChunkLooks* w) {
  const bool second = l.second > 0.5f;
  const float width = second ? sizeB.x : sizeA.x, height = second ? sizeB.y : sizeA.y;
  const float tx = Min(Max(l.x * width - 0.5f, 0.0f), width - 1.0f);
  const float ty = Min(Max(l.y * height - 0.5f, 0.0f), height - 1.0f);
  w->ix[i] = static_cast<int>(tx * 256.0f + 0.5f);
  w->iy[i] = static_cast<int>(ty * 256.0f + 0.5f);
  w->second[i] = second ? 1 : 0;
  w->light[i] = Weight(l.light);
  w->underLight[i] = Weight(l.underLight);
  w->shade[i] = l.cover < 0.0f ? 1 : 0;
  w->cover[i] = Weight(l.cover);
}

// Weigh for lanes of looks, four pixels at a time.
inline void WeighLanes(const LookLanes& l, int count, Vec2 sizeA, Vec2 sizeB, ChunkLooks* w) {
  const auto weight = [](F4 v) { return _mm_cvttps_epi32((Min(Max(v, 0.0f), 1.0f) * 256.0f + 0.5f).v); };
  const auto fixed = [](F4 t) { return _mm_cvttps_epi32((t * 256.0f + 0.5f).v); };
  const __m128i one = _mm_set1_epi32(1);
  for (int i = 0; i < count; i += 4) {
    const Mask4 second = F4(_mm_loadu_ps(l.second + i)) > 0.5f;
    const F4 width = Select(second, sizeB.x, sizeA.x), height = Select(second, sizeB.y, sizeA.y);
    const F4 tx = Min(Max(F4(_mm_loadu_ps(l.x + i)) * width - 0.5f, 0.0f), width - 1.0f);
    const F4 ty = Min(Max(F4(_mm_loadu_ps(l.y + i)) * height - 0.5f, 0.0f), height - 1.0f);
    const F4 cover = _mm_loadu_ps(l.cover + i);
    const auto store = [i](int* to, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v); };
    store(w->ix, fixed(tx));
    store(w->iy, fixed(ty));
    store(w->second, _mm_and_si128(_mm_castps_si128(second.v), one));
    store(w->light, weight(_mm_loadu_ps(l.light + i)));
    store(w->underLight, weight(_mm_loadu_ps(l.underLight + i)));
    store(w->shade, _mm_and_si128(_mm_castps_si128((cover < 0.0f).v), one));
    store(w->cover, weight(cover));
  }
}

// What the `count` looks of a chunk have in common. Sums rather than flags, so that the loop runs on vectors.
inline void Summarise(int count, ChunkLooks* w) {
  int covered = 0, shaded = 0, seconds = 0, lightsApart = 0, underLightsApart = 0;
  const int light = w->light[0], underLight = w->underLight[0];
  for (int i = 0; i < count; ++i) {
    covered += w->cover[i];
    shaded += w->shade[i];
    seconds += w->second[i];
    lightsApart += w->light[i] != light ? 1 : 0;
    underLightsApart += w->underLight[i] != underLight ? 1 : 0;
  }
  w->allUnder = covered == 0;
  w->allCovered = covered == 256 * count;  // a weight is at most 256, and 0 where handed back
  w->anyShaded = shaded > 0;
  w->oneLight = lightsApart == 0;
  w->oneUnderLight = underLightsApart == 0;
  w->anyFirst = seconds < count;
  w->anySecond = seconds > 0;
}

// Four 16-bit lanes of one pixel's bytes.
inline __m128i Widen(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
}
// (v * m + 128) / 256 in each 16-bit lane, for v up to 255 and m up to 256.
inline __m128i Scale(__m128i v, __m128i m) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, m), _mm_set1_epi16(128)), 8);
}
// A light in 256ths for the colour channels and 256 for alpha, at `Alpha` in memory order.
template <int Alpha>
inline __m128i LightLanes(int light) {
  return _mm_insert_epi16(_mm_set1_epi16(static_cast<short>(light)), 256, Alpha);
}
// The bilinear sample at a fixed-point point, as four 16-bit lanes 0..255;
// `inside` when the frame is at least two texels wide and tall.
inline __m128i SampleLanes(const Pixel::SampleFrame& f, int ix, int iy, bool inside) {
  // On a texel centre (a card at rest, say) the sample is that texel.
  if (((ix | iy) & 255) == 0) return Widen(f.top + (iy >> 8) * f.rowStep + static_cast<std::ptrdiff_t>(ix >> 8) * 4);
  const __m128i fixed = inside ? Pixel::SampleFixedInside(f, ix, iy) : Pixel::SampleFixed(f, ix, iy);
  const __m128i sum = _mm_srai_epi32(_mm_add_epi32(fixed, _mm_set1_epi32(1 << 14)), 15);
  return _mm_packs_epi32(sum, sum);
}

// The under layer's colour part added to `current` 256ths of its input's
// pixel(s), at most 255 (the two roundings may reach 256).
inline __m128i MixCurrent(__m128i pixel, __m128i current, __m128i colourPart) {
  return _mm_min_epi16(_mm_add_epi16(Scale(pixel, current), colourPart), _mm_set1_epi16(255));
}

// Two pixels' values side by side in 16-bit lanes: `first` in the low four, `second` in the high four.
inline __m128i PairLanes(int first, int second) {
  return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(first)), _mm_set1_epi16(static_cast<short>(second)));
}
// Two pixels' lights, with alpha (at `Alpha` in memory order) left alone.
template <int Alpha>
inline __m128i PairLights(int first, int second) {
  return _mm_insert_epi16(_mm_insert_epi16(PairLanes(first, second), 256, Alpha), 256, Alpha + 4);
}
// Two pixels' bytes as eight 16-bit lanes.
inline __m128i WidenPair(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// The under layer of a pixel's lanes (one pixel or two): `current` of its
// input's pixel(s) with the colour's part, dimmed by `lights`.
inline __m128i UnderLanes(__m128i pixels, __m128i current, __m128i colourParts, __m128i lights) {
  return Scale(MixCurrent(pixels, current, colourParts), lights);
}

// `count` pixels of `src` (4 bytes each) through `lanes`, four at a time:
// `lanes(pixels)` gives the mix of two pixels' (or, for a last odd one,
// one pixel's) 16-bit lanes.
template <class Lanes>
inline void RunOfPixels(const uint8_t* src, int count, uint8_t* dst, Lanes lanes) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    const __m128i mixed = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(p, zero)), lanes(_mm_unpackhi_epi8(p, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), mixed);
  }
  for (; i < count; ++i) {
    const __m128i mixed = lanes(Widen(src + 4 * i));
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed));
    std::memcpy(dst + 4 * i, &bytes, sizeof bytes);
  }
}

// A chunk wholly under the top layer, with one under light: the bytes the
// mix of a pixel at a time gives for a cover of 0, four pixels at a time.
template <int Alpha>
inline void UnderRun(const uint8_t* under, int count, int current, __m128i colourPart, int light, uint8_t* dst) {
  if (current == 256 && light == 256) {
    std::memcpy(dst, under, static_cast<std::size_t>(4 * count));
    return;
  }
  const __m128i currentLanes = _mm_set1_epi16(static_cast<short>(current));
  const __m128i parts = _mm_unpacklo_epi64(colourPart, colourPart), lights = PairLights<Alpha>(light, light);
  RunOfPixels(under, count, dst, [&](__m128i p) { return UnderLanes(p, currentLanes, parts, lights); });
}

// A chunk wholly covered by samples of one input with one light: the bytes
// the mix of a pixel at a time gives for a cover of 256, four pixels at a time.
template <int Alpha>
inline void TopRun(const uint8_t* samples, int count, int light, uint8_t* dst) {
  if (light == 256) {
    std::memcpy(dst, samples, static_cast<std::size_t>(4 * count));
    return;
  }
  const __m128i lights = PairLights<Alpha>(light, light);
  RunOfPixels(samples, count, dst, [&](__m128i p) { return Scale(p, lights); });
}

// The mix of a chunk whose samples were taken a span at a time and that has
// no pixel handed back, two pixels at a time and without a branch per pixel;
// the same bytes as the loop a pixel at a time (a weight of 256 leaves a
// value as it is, one of 0 gives 0). Returns the pixels done: all but an odd last one.
template <int Alpha>
inline int MixPairs(const ChunkLooks& w, int count, const uint8_t* under, int current, __m128i colourPart,
                    const uint8_t* fromA, const uint8_t* fromB, uint8_t* dst) {
  const __m128i currentLanes = _mm_set1_epi16(static_cast<short>(current));
  const __m128i parts = _mm_unpacklo_epi64(colourPart, colourPart), whole = _mm_set1_epi16(256);
  const bool both = w.anyFirst && w.anySecond;
  const uint8_t* only = w.anySecond ? fromB : fromA;
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128i u =
        UnderLanes(WidenPair(under + 4 * i), currentLanes, parts, PairLights<Alpha>(w.underLight[i], w.underLight[i + 1]));
    __m128i t = WidenPair(only + 4 * i);
    if (both) {
      const __m128i second = PairLanes(-w.second[i], -w.second[i + 1]);
      t = _mm_or_si128(_mm_and_si128(second, WidenPair(fromB + 4 * i)), _mm_andnot_si128(second, WidenPair(fromA + 4 * i)));
    }
    t = Scale(t, PairLights<Alpha>(w.light[i], w.light[i + 1]));
    const __m128i c = PairLanes(w.cover[i], w.cover[i + 1]);
    const __m128i pixel = _mm_add_epi16(Scale(u, _mm_sub_epi16(whole, c)), Scale(t, c));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_packus_epi16(pixel, pixel));
  }
  return i;
}

// The samples of a chunk's looks, a span at a time (SpanSampling.h), into
// `fromA` and `fromB` (4 bytes a pixel); false where they must be taken one
// by one: the chunk samples both inputs and they differ in size, so that a
// point clamped to one may lie outside the other.
inline bool SampleChunk(const Pixel::SampleFrame& a, const Pixel::SampleFrame& b, const ChunkLooks& w, int count,
                        uint8_t* fromA, uint8_t* fromB) {
  if (w.anyFirst && w.anySecond && (a.width != b.width || a.height != b.height)) return false;
  if (w.anyFirst) Spans::SampleSpan(a, w.ix, w.iy, count, fromA);
  if (w.anySecond) Spans::SampleSpan(b, w.ix, w.iy, count, fromB);
  return true;
}

}  // namespace LayerBytes

// Shades the pixels of a chunk that LookAt handed back, over what the fixed-point loop wrote.
template <class T, class Format, class Setup>
void ShadeHandedBack(const Setup& f, const ChunkLooks& w, int y, int first, int count, float perWidth, float v,
                     CpuSources<Format>* sources, uint8_t* dst) {
  sources->LoadChunk(y, first, count);
  for (int i = 0; i < count; ++i) {
    if (!w.shade[i]) continue;
    sources->SetColumn(i);
    const Vec2 px{static_cast<float>(first + i), static_cast<float>(y)};
    float shaded[4];
    Format::ToMemoryOrder(T::Shade(f, Vec2{(px.x + 0.5f) * perWidth, v}, px, *sources), shaded);
    Format::StoreRow(shaded, 1, dst + 4 * i);
  }
}

// 8-bit rows of T: the looks of each chunk first, then a copy, or a sample
// and a mix per pixel, and Shade for the pixels handed back.
template <class T, class Format, class Setup>
void LookByteRows(const CpuJob& job, const Setup& f, const CpuSources<Format>& prepared, int begin, int end) {
  using namespace LayerBytes;
  [[maybe_unused]] CpuSources<Format> sources = prepared;
  const FrameView out = job.out;
  const Pixel::SampleFrame sampleA(job.a), sampleB(job.b);
  const UnderLayer under = T::Under(f);
  const FrameView& underFrame = under.second ? job.b : job.a;
  float colourFloats[4];
  Format::ToMemoryOrder(under.colour, colourFloats);
  alignas(16) int16_t colourLanes[8] = {};
  for (int c = 0; c < 4; ++c) colourLanes[c] = static_cast<int16_t>(Pixel::Quantize(colourFloats[c]));
  const __m128i colour = _mm_load_si128(reinterpret_cast<const __m128i*>(colourLanes));
  const int current = Weight(under.current);
  const __m128i currentLanes = _mm_set1_epi16(static_cast<short>(current));
  const __m128i colourPart = Scale(colour, _mm_set1_epi16(static_cast<short>(256 - current)));
  const float perWidth = 1.0f / job.k.size.x;
  const Vec2 sizeA{sampleA.widthF, sampleA.heightF}, sizeB{sampleB.widthF, sampleB.heightF};
  const bool insideA = sampleA.width >= 2 && sampleA.height >= 2, insideB = sampleB.width >= 2 && sampleB.height >= 2;
  PixelBox box;
  if constexpr (Bounded<T, Setup>) box = T::Bounds(f);
  ChunkLooks w;
  [[maybe_unused]] LookLanes lanes;
  alignas(16) uint8_t fromA[4 * kChunk], fromB[4 * kChunk];
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    const float py = static_cast<float>(y);
    const float v = (py + 0.5f) / job.k.size.y;
    const uint8_t* currentRow = underFrame.PictureRow(y);
    for (int first = 0; first < out.width; first += kChunk) {
      const int count = out.width - first < kChunk ? out.width - first : kChunk;
      const uint8_t* cur = currentRow + 4 * first;
      uint8_t* dst = out.base + row * out.span + 4 * first;
      if (box.Outside(first, first + count - 1, py)) {
        UnderRun<Format::kAlpha>(cur, count, current, colourPart, 256, dst);
        continue;
      }
      if constexpr (LooksAlong<T, Setup>) {
        T::LooksAlong(f, ChunkPlace{first, count, perWidth, v, py}, &lanes);
        WeighLanes(lanes, count, sizeA, sizeB, &w);
      } else {
        // One loop of the looks and their fixed-point forms, which runs on vectors when LookAt has no branches.
        for (int i = 0; i < count; ++i) {
          const float px = static_cast<float>(first + i);
          Weigh(T::LookAt(f, Vec2{(px + 0.5f) * perWidth, v}, Vec2{px, py}), i, sizeA, sizeB, &w);
        }
      }
      Summarise(count, &w);
      // A chunk wholly one layer with one light is that layer, four pixels at a time.
      if (w.allUnder && w.oneUnderLight && !w.anyShaded) {
        UnderRun<Format::kAlpha>(cur, count, current, colourPart, w.underLight[0], dst);
        continue;
      }
      if (w.allCovered && w.oneLight && !(w.anyFirst && w.anySecond)) {
        Spans::SampleSpan(w.anySecond ? sampleB : sampleA, w.ix, w.iy, count, fromA);
        TopRun<Format::kAlpha>(fromA, count, w.light[0], dst);
        continue;
      }
      const bool spans = !w.allUnder && SampleChunk(sampleA, sampleB, w, count, fromA, fromB);
      // Pixels handed back are left to Shade, which may read the input the output shares memory with.
      const int paired =
          spans && !w.anyShaded ? MixPairs<Format::kAlpha>(w, count, cur, current, colourPart, fromA, fromB, dst) : 0;
      for (int i = paired; i < count; ++i) {
        if (w.shade[i]) continue;
        const int c = w.cover[i];
        __m128i pixel = _mm_setzero_si128();
        if (c < 256) {
          __m128i u = Widen(cur + 4 * i);
          if (current < 256) u = MixCurrent(u, currentLanes, colourPart);
          if (w.underLight[i] < 256) u = Scale(u, LightLanes<Format::kAlpha>(w.underLight[i]));
          pixel = Scale(u, _mm_set1_epi16(static_cast<short>(256 - c)));
        }
        if (c > 0) {
          const bool second = w.second[i] != 0;
          __m128i t = spans ? Widen((second ? fromB : fromA) + 4 * i)
                            : SampleLanes(second ? sampleB : sampleA, w.ix[i], w.iy[i], second ? insideB : insideA);
          if (w.light[i] < 256) t = Scale(t, LightLanes<Format::kAlpha>(w.light[i]));
          pixel = c == 256 ? t : _mm_add_epi16(pixel, Scale(t, _mm_set1_epi16(static_cast<short>(c))));
        }
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel));
        std::memcpy(dst + 4 * i, &bytes, sizeof bytes);
      }
      if constexpr (HandsBack<T, Setup, CpuSources<Format>>) {
        if (w.anyShaded) ShadeHandedBack<T>(f, w, y, first, count, perWidth, v, &sources, dst);
      }
    }
  }
}
#endif

template <class T, class Format>
bool RenderLookRows(const CpuJob& job) {
#if defined(__SSE2__)
  if constexpr (Format::kDepth == 4) {
    if (CanMixBytes(job)) {
      const auto f = T::PrepareShading(job.k);
      const CpuSources<Format> sources(job, BlurRadii{});
      const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * Format::kDepth * 3;
      Common::ParallelRows(job.out.height, bytesPerRow, [&job, &f, &sources](int begin, int end) {
        LookByteRows<T, Format>(job, f, sources, begin, end);
      });
      return true;
    }
  }
#endif
  return RenderShadedRows<ThroughLooks<T>, Format>(job);
}

}  // namespace Transitions
