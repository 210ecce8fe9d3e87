// The 8-bit rows of a page curling away from the incoming picture round a
// straight fold (Page Turn, Page Peel). On the flat side of the fold the page
// shows the outgoing picture as it is, with the flap that has turned over
// lying on it (the back of the paper, sampled at the point mirrored over the
// fold); on the curl, the front of the page and its back are both sampled;
// past the curl the incoming picture shows in the curl's shadow. Along a row
// the distance to the fold and the curl's radius change linearly, so a chunk
// of a row that lies wholly on the flat page with no flap over it, or wholly
// past the curl, is known from its two ends and copied (or darkened); only the
// other chunks have their points worked out, in one loop the compiler runs on
// vectors, their samples taken a span at a time and their layers mixed in
// fixed point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SpanSampling.h"

namespace Transitions {

// A page curling round a fold, for one render. Page coordinates are in
// picture heights, the page covering [0, aspect] x [0, 1]; a frame's
// normalised point uv is page point (uv - uvOrigin) / uvScale.
struct CurledPage {
  Vec2 uvOrigin, uvScale;
  Vec2 normal;               // unit vector from the fold towards the lifted side
  float offset = 0.0f;       // the fold: a point lies Dot(page, normal) - offset on the lifted side of it
  float radius = 0.0f;       // of the curl at the page's origin
  Vec2 radiusSlope;          // how the radius grows across the page (a cone)
  float aspect = 1.0f;
  float pixels = 1.0f;       // the frame's height in pixels
  float shadow = 0.0f;       // how much the incoming picture darkens at the curl
  float paperWhite = 0.0f;   // the share of white in the back of the paper
  bool plainBack = false;    // the back of the paper is `backColour`, not the picture
  Vec4 backColour;
};

// asin(x) for x in [0, 1], to about a millionth, without branches (selects
// only), so that a loop of it runs on vectors.
inline float AsinUnit(float x) {
  const bool high = x > 0.5f;
  const float z = high ? 0.5f * (1.0f - x) : x * x;
  const float s = high ? std::sqrt(z) : x;
  const float p = ((((4.2163199048e-2f * z + 2.4181311049e-2f) * z + 4.5470025998e-2f) * z + 7.4953002686e-2f) * z +
                   1.6666752422e-1f) * z * s + s;
  return high ? 0.5f * kPi - 2.0f * p : p;
}

#if defined(__SSE2__)
namespace CurlBytes {

// A point of the page as fixed-point texels of the first input (256ths, clamped to its texel centres).
struct TexelMap {
  float originX = 0.0f, scaleX = 0.0f, lastX = 0.0f;
  float originY = 0.0f, scaleY = 0.0f, lastY = 0.0f;
};
inline TexelMap MapOf(const CurledPage& p, const Pixel::SampleFrame& a) {
  return {p.uvOrigin.x * a.widthF - 0.5f, p.uvScale.x * a.widthF, a.widthF - 1.0f,
          p.uvOrigin.y * a.heightF - 0.5f, p.uvScale.y * a.heightF, a.heightF - 1.0f};
}
inline int FixedTexel(float origin, float scale, float last, float at) {
  return static_cast<int>(Min(Max(origin + scale * at, 0.0f), last) * 256.0f + 0.5f);
}
// How far inside the page a point lies, in page units (negative outside).
inline float InsidePage(float x, float y, float aspect) { return Min(Min(x, aspect - x), Min(y, 1.0f - y)); }

// The weights of one chunk that shows the curl or the flap, in 256ths.
struct ChunkCurl {
  int frontX[kChunk], frontY[kChunk], backX[kChunk], backY[kChunk];  // sample points
  int lifted[kChunk];      // -1 where the pixel lies past the fold (the incoming picture below), else 0
  int baseLight[kChunk];   // of the layer below
  int front[kChunk], frontLight[kChunk];  // cover and light of the front of the page on the curl
  int back[kChunk], backLight[kChunk];    // of the back of the paper
};

// A row of pixels as the page sees it: pixel `first + i` lies at page point (x0 + i * dx, y).
struct RowPlace {
  float x0 = 0.0f, dx = 0.0f, y = 0.0f;
};

// The darkening of the incoming picture at `d` past the fold, where the curl's radius is `r`: 1 - light.
inline float ShadowAt(float shadow, float d, float r) {
  const float t = Saturate((d - r) / (1.5f * r + 0.02f));
  return shadow * (1.0f - t * t * (3.0f - 2.0f * t));
}

// Works out the weights of `count` pixels; one loop of selects, which runs on vectors.
inline void WeighCurl(const CurledPage& page, const TexelMap& map, RowPlace at, int count, ChunkCurl* w) {
  const float nx = page.normal.x, ny = page.normal.y, offset = page.offset, pixels = page.pixels;
  const float r0 = page.radius + page.radiusSlope.y * at.y, rx = page.radiusSlope.x, aspect = page.aspect;
  const float shadow = page.shadow, y = at.y, x0 = at.x0, dx = at.dx;
  const TexelMap m = map;
  for (int i = 0; i < count; ++i) {
    const float x = x0 + static_cast<float>(i) * dx;
    const float d = x * nx + y * ny - offset, r = r0 + x * rx;
    const bool lifted = d >= 0.0f;
    const float on = Saturate(d / r), bent = AsinUnit(on);
    const float frontShift = r * bent - d;
    const float backShift = lifted ? r * (kPi - bent) - d : kPi * r - 2.0f * d;
    const float fx = x + nx * frontShift, fy = y + ny * frontShift;
    const float bx = x + nx * backShift, by = y + ny * backShift;
    const float curl = Soft((r - d) * pixels);
    w->frontX[i] = FixedTexel(m.originX, m.scaleX, m.lastX, fx);
    w->frontY[i] = FixedTexel(m.originY, m.scaleY, m.lastY, fy);
    w->backX[i] = FixedTexel(m.originX, m.scaleX, m.lastX, bx);
    w->backY[i] = FixedTexel(m.originY, m.scaleY, m.lastY, by);
    w->lifted[i] = lifted ? -1 : 0;
    w->baseLight[i] = LayerBytes::Weight(lifted ? 1.0f - ShadowAt(shadow, d, r) : 1.0f);
    w->front[i] = LayerBytes::Weight(lifted ? Min(Soft(InsidePage(fx, fy, aspect) * pixels), curl) : 0.0f);
    w->frontLight[i] = LayerBytes::Weight(1.0f - 0.35f * on);
    w->back[i] = LayerBytes::Weight(Min(Soft(InsidePage(bx, by, aspect) * pixels), lifted ? curl : 1.0f));
    w->backLight[i] = LayerBytes::Weight(0.95f * (1.0f - on) + 0.7f * on);
  }
}

// The back of the paper over `count` pixels of the flat page (all before the
// fold): the sample points and covers of the flap alone, in one loop of
// selects, which runs on vectors.
inline void WeighFlap(const CurledPage& page, const TexelMap& map, RowPlace at, int count, ChunkCurl* w) {
  const float nx = page.normal.x, ny = page.normal.y, offset = page.offset, pixels = page.pixels;
  const float r0 = page.radius + page.radiusSlope.y * at.y, rx = page.radiusSlope.x, aspect = page.aspect;
  const float y = at.y, x0 = at.x0, dx = at.dx;
  const TexelMap m = map;
  for (int i = 0; i < count; ++i) {
    const float x = x0 + static_cast<float>(i) * dx;
    const float d = x * nx + y * ny - offset, r = r0 + x * rx;
    const float shift = kPi * r - 2.0f * d;
    const float bx = x + nx * shift, by = y + ny * shift;
    w->backX[i] = FixedTexel(m.originX, m.scaleX, m.lastX, bx);
    w->backY[i] = FixedTexel(m.originY, m.scaleY, m.lastY, by);
    w->back[i] = LayerBytes::Weight(Soft(InsidePage(bx, by, aspect) * pixels));
  }
}

// The smallest range [*lo, *hi) of `count` weights outside which all are 0; empty when all are.
inline void CoveredRange(const int* cover, int count, int* lo, int* hi) {
  int first = count, last = 0;
  for (int i = 0; i < count; ++i) {
    if (cover[i] == 0) continue;
    first = first < i ? first : i;
    last = i + 1;
  }
  *lo = first;
  *hi = last;
}

// Samples the first input at the points of `count` pixels where `cover` is not 0, into `dst`; the others are 0.
inline void SampleCovered(const Pixel::SampleFrame& a, const int* ix, const int* iy, const int* cover, int count,
                          uint8_t* dst) {
  int lo = 0, hi = 0;
  CoveredRange(cover, count, &lo, &hi);
  std::memset(dst, 0, static_cast<std::size_t>(4 * count));
  if (lo < hi) Spans::SampleSpan(a, ix + lo, iy + lo, hi - lo, dst + 4 * lo);
}

// The samples of the back of the paper, where it shows and is the picture.
inline void SampleBack(const CurledPage& page, const Pixel::SampleFrame& a, const ChunkCurl& w, int count,
                       uint8_t* dst) {
  if (page.plainBack) {
    std::memset(dst, 0, static_cast<std::size_t>(4 * count));
    return;
  }
  SampleCovered(a, w.backX, w.backY, w.back, count, dst);
}

// The lanes of four pixels' weights for the colour channels, with 256 in the alpha lanes.
struct Lanes {
  __m128i low, high;
};
inline Lanes Spread(const int* weights, __m128i alphaMask) {
  const PixelWeights w = SpreadWeights(weights);
  const __m128i full = _mm_and_si128(alphaMask, _mm_set1_epi16(256));
  return {_mm_or_si128(_mm_andnot_si128(alphaMask, w.low), full), _mm_or_si128(_mm_andnot_si128(alphaMask, w.high), full)};
}
inline Lanes SpreadAll(const int* weights) {
  const PixelWeights w = SpreadWeights(weights);
  return {w.low, w.high};
}
// (p (256 - c) + q c + 128) / 256 in each lane, for p, q up to 255.
inline __m128i Over(__m128i p, __m128i q, __m128i c) {
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(_mm_set1_epi16(256), c)), _mm_mullo_epi16(q, c));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// What the mixing of a render shares.
struct MixConstants {
  __m128i alphaMask;  // all ones in the alpha lanes of two pixels
  // The back of the paper before its light is (picture * keepPicture + paper) / 256: the plain back's colour
  // (picture's share 0), or the picture with white's share added.
  __m128i paper;
  __m128i keepPicture;
};
inline MixConstants MixConstantsOf(const CurledPage& page, const float* colour, int alpha) {
  MixConstants c;
  alignas(16) int16_t mask[8] = {};
  mask[alpha] = -1;
  mask[alpha + 4] = -1;
  c.alphaMask = _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
  if (page.plainBack) {
    alignas(16) int16_t lanes[8];
    for (int i = 0; i < 8; ++i) lanes[i] = static_cast<int16_t>(Pixel::Quantize(colour[i & 3]) * 256 + 128);
    c.paper = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    c.keepPicture = _mm_setzero_si128();
  } else {
    const int white = LayerBytes::Weight(page.paperWhite);
    c.paper = _mm_set1_epi16(static_cast<short>(255 * white + 128));
    c.keepPicture = _mm_set1_epi16(static_cast<short>(256 - white));
  }
  return c;
}

// Two pixels (eight lanes) of the layers of a chunk.
inline __m128i MixTwo(const MixConstants& k, __m128i a, __m128i b, __m128i front, __m128i back, __m128i lifted,
                      __m128i baseLight, __m128i frontCover, __m128i frontLight, __m128i backCover,
                      __m128i backLight) {
  const __m128i base = LayerBytes::Scale(_mm_or_si128(_mm_and_si128(lifted, b), _mm_andnot_si128(lifted, a)), baseLight);
  const __m128i withFront = Over(base, LayerBytes::Scale(front, frontLight), frontCover);
  const __m128i paper = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(back, k.keepPicture), k.paper), 8);
  return Over(withFront, LayerBytes::Scale(paper, backLight), backCover);
}

// Mixes four pixels from their weights (at `w` + i) and 16 bytes of each source.
inline void MixFour(const MixConstants& k, const ChunkCurl& w, int i, const uint8_t* a, const uint8_t* b,
                    const uint8_t* front, const uint8_t* back, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i va = load(a), vb = load(b), vf = load(front), vk = load(back);
  const Lanes lifted = SpreadAll(w.lifted + i), baseLight = Spread(w.baseLight + i, k.alphaMask);
  const Lanes frontCover = SpreadAll(w.front + i), frontLight = Spread(w.frontLight + i, k.alphaMask);
  const Lanes backCover = SpreadAll(w.back + i), backLight = Spread(w.backLight + i, k.alphaMask);
  const __m128i low = MixTwo(k, _mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), _mm_unpacklo_epi8(vf, zero),
                             _mm_unpacklo_epi8(vk, zero), lifted.low, baseLight.low, frontCover.low, frontLight.low,
                             backCover.low, backLight.low);
  const __m128i high = MixTwo(k, _mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), _mm_unpackhi_epi8(vf, zero),
                              _mm_unpackhi_epi8(vk, zero), lifted.high, baseLight.high, frontCover.high,
                              frontLight.high, backCover.high, backLight.high);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
}

// Runs four(i, a, b, dst) over the pixels of a chunk four at a time, from the
// inputs' pixels at `a` and `b`; a last group of fewer than four goes through
// padded copies (the chunk's other buffers hold a whole chunk).
template <class Four>
void EachFour(int count, const uint8_t* a, const uint8_t* b, uint8_t* dst, const Four& four) {
  int i = 0;
  for (; i + 4 <= count; i += 4) four(i, a + 4 * i, b + 4 * i, dst + 4 * i);
  if (i == count) return;
  const std::size_t bytes = static_cast<std::size_t>(4 * (count - i));
  alignas(16) uint8_t pa[16] = {}, pb[16] = {}, out[16];
  std::memcpy(pa, a + 4 * i, bytes);
  std::memcpy(pb, b + 4 * i, bytes);
  four(i, pa, pb, out);
  std::memcpy(dst + 4 * i, out, bytes);
}

// Mixes `count` pixels of a chunk that shows the curl.
inline void MixChunkCurl(const MixConstants& k, const ChunkCurl& w, int count, const uint8_t* a, const uint8_t* b,
                         const uint8_t* front, const uint8_t* back, uint8_t* dst) {
  EachFour(count, a, b, dst, [&](int i, const uint8_t* pa, const uint8_t* pb, uint8_t* to) {
    MixFour(k, w, i, pa, pb, front + 4 * i, back + 4 * i, to);
  });
}

// Mixes `count` pixels of a chunk of the flat page with the flap over it:
// the back of the paper at one light, over the outgoing picture.
inline void MixChunkFlap(const MixConstants& k, const int* cover, __m128i light, int count, const uint8_t* a,
                         const uint8_t* back, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const auto paper = [&](__m128i t) {
    return LayerBytes::Scale(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, k.keepPicture), k.paper), 8), light);
  };
  EachFour(count, a, a, dst, [&](int i, const uint8_t* pa, const uint8_t*, uint8_t* to) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
    const __m128i vk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back + 4 * i));
    const Lanes c = SpreadAll(cover + i);
    const __m128i low = Over(_mm_unpacklo_epi8(va, zero), paper(_mm_unpacklo_epi8(vk, zero)), c.low);
    const __m128i high = Over(_mm_unpackhi_epi8(va, zero), paper(_mm_unpackhi_epi8(vk, zero)), c.high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(low, high));
  });
}

// Darkens `count` pixels of the incoming picture past the curl, four at a time.
inline void ShadowSpan(const CurledPage& page, const MixConstants& k, RowPlace at, const uint8_t* b, int count,
                       uint8_t* dst) {
  const float nx = page.normal.x, ny = page.normal.y, offset = page.offset, shadow = page.shadow;
  const float r0 = page.radius + page.radiusSlope.y * at.y, rx = page.radiusSlope.x;
  int light[kChunk] = {};
  for (int i = 0; i < count; ++i) {
    const float x = at.x0 + static_cast<float>(i) * at.dx;
    light[i] = LayerBytes::Weight(1.0f - ShadowAt(shadow, x * nx + at.y * ny - offset, r0 + x * rx));
  }
  const __m128i zero = _mm_setzero_si128();
  EachFour(count, b, b, dst, [&](int i, const uint8_t* pb, const uint8_t*, uint8_t* to) {
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
    const Lanes l = Spread(light + i, k.alphaMask);
    const __m128i low = LayerBytes::Scale(_mm_unpacklo_epi8(vb, zero), l.low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_packus_epi16(low, LayerBytes::Scale(_mm_unpackhi_epi8(vb, zero), l.high)));
  });
}

// Rows are classed a block of pixels at a time, and runs of blocks of a kind done at once.
inline constexpr int kBlock = 16;

// What a block of a row needs, from its two ends.
enum class ChunkKind { kFlat, kFlap, kPast, kShadow, kCurl };

// The lifted side and the radius at page point (x, y); the back of the page over the flat side at x.
struct EndPoint {
  float d, r, bx, by;
};
inline EndPoint EndAt(const CurledPage& page, float x, float y) {
  const float d = x * page.normal.x + y * page.normal.y - page.offset;
  const float r = page.radius + page.radiusSlope.x * x + page.radiusSlope.y * y;
  const float shift = kPi * r - 2.0f * d;
  return {d, r, x + page.normal.x * shift, y + page.normal.y * shift};
}
inline ChunkKind KindOf(const CurledPage& page, float x0, float x1, float y) {
  const EndPoint p = EndAt(page, x0, y), q = EndAt(page, x1, y);
  // A pixel's soft edge reaches half a pixel; a pixel more against rounding.
  const float margin = 1.5f / page.pixels;
  if (Max(p.d, q.d) < -margin) {
    // The flap over a straight stretch of the flat page is a straight stretch of the page mirrored: it misses
    // the page when both ends lie outside the same side of it.
    const bool outside = Max(p.bx, q.bx) < -margin || Min(p.bx, q.bx) > page.aspect + margin ||
                         Max(p.by, q.by) < -margin || Min(p.by, q.by) > 1.0f + margin;
    return outside ? ChunkKind::kFlat : ChunkKind::kFlap;
  }
  if (Min(p.d - p.r, q.d - q.r) > margin) {
    const bool lit = page.shadow <= 0.0f || Min(p.d - 2.5f * p.r, q.d - 2.5f * q.r) > 0.02f + margin;
    return lit ? ChunkKind::kPast : ChunkKind::kShadow;
  }
  return ChunkKind::kCurl;
}

// 8-bit rows [begin, end) of a curled page.
template <class Format>
void CurlByteRows(const CpuJob& job, const CurledPage& page, int begin, int end) {
  const Pixel::SampleFrame a(job.a);
  const TexelMap map = MapOf(page, a);
  float colour[4];
  Format::ToMemoryOrder(page.backColour, colour);
  const MixConstants k = MixConstantsOf(page, colour, Format::kAlpha);
  // The flap lies flat, at the light of the back at the fold.
  const __m128i flapLight = LayerBytes::PairLights<Format::kAlpha>(LayerBytes::Weight(0.95f), LayerBytes::Weight(0.95f));
  const FrameView out = job.out;
  const float perWidth = 1.0f / job.k.size.x;
  ChunkCurl w;
  alignas(16) uint8_t front[4 * kChunk], back[4 * kChunk];
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    const float v = (static_cast<float>(y) + 0.5f) / job.k.size.y;
    const float pageY = (v - page.uvOrigin.y) / page.uvScale.y;
    const float dx = perWidth / page.uvScale.x;
    const uint8_t* rowA = job.a.PictureRow(y);
    const uint8_t* rowB = job.b.PictureRow(y);
    const auto pageX = [&](int column) {
      return ((static_cast<float>(column) + 0.5f) * perWidth - page.uvOrigin.x) / page.uvScale.x;
    };
    // The kind of the block of pixels from `column` on.
    const auto kindAt = [&](int column) {
      const int last = std::min(column + kBlock, out.width) - 1;
      return KindOf(page, pageX(column), pageX(last), pageY);
    };
    ChunkKind next = kindAt(0);
    for (int first = 0; first < out.width;) {
      // A run of blocks of one kind, at most a chunk.
      const ChunkKind kind = next;
      int count = std::min(kBlock, out.width - first);
      while (first + count < out.width && (next = kindAt(first + count)) == kind && count + kBlock <= kChunk) {
        count += std::min(kBlock, out.width - first - count);
      }
      const RowPlace at{pageX(first), dx, pageY};
      const uint8_t* pa = rowA + 4 * first;
      const uint8_t* pb = rowB + 4 * first;
      uint8_t* dst = out.base + row * out.span + 4 * first;
      const std::size_t bytes = static_cast<std::size_t>(4 * count);
      switch (kind) {
        case ChunkKind::kFlat:
          std::memcpy(dst, pa, bytes);
          break;
        case ChunkKind::kPast:
          std::memcpy(dst, pb, bytes);
          break;
        case ChunkKind::kFlap:
          WeighFlap(page, map, at, count, &w);
          SampleBack(page, a, w, count, back);
          MixChunkFlap(k, w.back, flapLight, count, pa, back, dst);
          break;
        case ChunkKind::kShadow:
          ShadowSpan(page, k, at, pb, count, dst);
          break;
        case ChunkKind::kCurl:
          WeighCurl(page, map, at, count, &w);
          SampleCovered(a, w.frontX, w.frontY, w.front, count, front);
          SampleBack(page, a, w, count, back);
          MixChunkCurl(k, w, count, pa, pb, front, back, dst);
          break;
      }
      first += count;
    }
  }
}

}  // namespace CurlBytes
#endif

// Renders an 8-bit frame of a curled page; false where the frame is not one
// the rows take (float frames, an input missing or smaller than the output).
template <class Format>
bool RenderCurl(const CpuJob& job, const CurledPage& page) {
#if defined(__SSE2__)
  if constexpr (Format::kDepth == 4) {
    if (!CanMixBytes(job)) return false;
    const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * Format::kDepth * 3;
    Common::ParallelRows(job.out.height, bytesPerRow,
                         [&](int begin, int end) { CurlBytes::CurlByteRows<Format>(job, page, begin, end); });
    return true;
  }
#endif
  return false;
}

}  // namespace Transitions
