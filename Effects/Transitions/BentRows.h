// The 8-bit rows of a sheet bent along one axis of the frame: a picture
// folded, rolled or wrapped round a drum whose bend runs along the rows (the
// lines across it are columns) or down the frame (the lines are rows).
// Everything about the sheet but one coordinate is the same along such a
// line: where on the picture the line shows, how bright it is, how much of
// it the sheet covers, how much the picture is stretched across the line.
// The transition works those out once per render, a line at a time
// (SheetLine), and the rows here only sample and mix, in fixed point. A
// chunk that shows the layer below alone is copied; a line the transition
// cannot describe so (where two layers of the sheet overlap, say) is handed
// back to its Shade, pixel by pixel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SpanSampling.h"

namespace Transitions {

// One line across the bend. Across the line, the pixel at normalised
// position a (its centre, 0..1 across the frame) shows the sheet's picture
// at 0.5 + (a - 0.5) * scale, and the sheet covers it up to `reach` from the
// middle, with a soft edge a pixel wide.
struct SheetLine {
  float along = 0.0f;       // the sample point along the bend, in normalised coordinates of the sheet's picture
  float scale = 1.0f;
  float reach = 1e9f;       // half the sheet's extent across the line, in normalised units
  float cover = 0.0f;       // the sheet's share along the line, 0..1
  float light = 1.0f;       // brightness of the sheet, 0..1
  float underLight = 1.0f;  // brightness of the layer below, 0..1
  int top = 0;              // the sheet's picture: 0 the first input, 1 the second
  int under = 0;            // the layer below: 0 the first input, 1 the second, 2 the colour
  bool shade = false;       // the line is shaded pixel by pixel
};

// The lines of one render, built by the transition; owned by it for the render.
struct SheetLines {
  bool acrossRows = false;   // the lines are rows
  float acrossPixels = 0.0f;  // output pixels in one normalised unit across the lines
  Vec4 colour;               // the colour below, in logical order
  std::vector<SheetLine> line;  // one for each column, or each row when acrossRows

  // Fills `line` for a frame of `size` pixels: fn(at) gives the line whose centre lies at normalised position
  // `at` along the bend.
  template <class Fn>
  void Fill(Vec2 size, Fn&& fn) {
    const float count = acrossRows ? size.y : size.x;
    line.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = fn((static_cast<float>(i) + 0.5f) / count);
  }
};

// The look of pixel `uv` on line `l`, for the float plumbing: the same numbers the 8-bit rows use.
inline Look SheetLook(const SheetLines& s, const SheetLine& l, Vec2 uv) {
  const float a = s.acrossRows ? uv.x : uv.y;
  const float across = 0.5f + (a - 0.5f) * l.scale;
  const float cover = Min(l.cover, Edge((l.reach - Abs(a - 0.5f)) * s.acrossPixels, 1.0f));
  return {s.acrossRows ? across : l.along,
          s.acrossRows ? l.along : across,
          static_cast<float>(l.top),
          l.light,
          l.shade ? -1.0f : cover,
          l.underLight};
}

#if defined(__SSE2__)
namespace BentBytes {

// The lines in the forms the rows read: fixed-point weights, and the sample
// point's texel along the bend and its texel across as a linear function of
// the pixel's position across.
struct Prepared {
  std::vector<int> along, top, under, light, underLight, shade;
  std::vector<float> slope, offset, last, reach, cover;

  Prepared(const SheetLines& s, const Pixel::SampleFrame* frames) {
    const std::size_t n = s.line.size();
    for (auto* v : {&along, &top, &under, &light, &underLight, &shade}) v->resize(n);
    for (auto* v : {&slope, &offset, &last, &reach, &cover}) v->resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const SheetLine& l = s.line[i];
      const Pixel::SampleFrame& f = frames[l.top];
      const float alongTexels = s.acrossRows ? f.heightF : f.widthF;
      const float acrossTexels = s.acrossRows ? f.widthF : f.heightF;
      along[i] = static_cast<int>(Pixel::ClampTexel(l.along * alongTexels - 0.5f, alongTexels - 1.0f) * 256.0f + 0.5f);
      slope[i] = l.scale * acrossTexels;
      offset[i] = (0.5f - 0.5f * l.scale) * acrossTexels - 0.5f;
      last[i] = acrossTexels - 1.0f;
      reach[i] = l.reach;
      cover[i] = l.cover;
      top[i] = l.top;
      under[i] = l.under;
      light[i] = LayerBytes::Weight(l.light);
      underLight[i] = LayerBytes::Weight(l.underLight);
      shade[i] = l.shade ? 1 : 0;
    }
  }
};

// The texel at normalised position `at` of an axis `texels` long, in 256ths, clamped to the texel centres.
inline int Texel(float at, float texels) {
  return static_cast<int>(Min(Max(at * texels - 0.5f, 0.0f), texels - 1.0f) * 256.0f + 0.5f);
}

// The fixed-point texels across of `count` lines at normalised position a.
inline void AcrossColumns(const float* __restrict slope, const float* __restrict offset, const float* __restrict last,
                          float a, int count, int* __restrict fixed) {
  for (int i = 0; i < count; ++i) {
    fixed[i] = static_cast<int>(Min(Max(a * slope[i] + offset[i], 0.0f), last[i]) * 256.0f + 0.5f);
  }
}

// The covers of `count` lines at distance d from the frame's middle across, in normalised units.
inline void CoverColumns(const float* __restrict cover, const float* __restrict reach, float d, float acrossPixels,
                         int count, int* __restrict weights) {
  for (int i = 0; i < count; ++i) weights[i] = LayerBytes::Weight(Min(cover[i], Soft((reach[i] - d) * acrossPixels)));
}

// The weights of pixels [first, first + count) of a row when the lines are
// columns: `a` is the row's normalised position, `d` its distance from the
// frame's middle across, in normalised units. Loops the compiler runs on vectors.
inline void WeighColumns(const Prepared& p, float a, float d, float acrossPixels, int first, int count, ChunkLooks* w,
                         int* under) {
  const std::size_t bytes = sizeof(int) * static_cast<std::size_t>(count);
  std::memcpy(w->ix, p.along.data() + first, bytes);
  std::memcpy(w->second, p.top.data() + first, bytes);
  std::memcpy(w->light, p.light.data() + first, bytes);
  std::memcpy(w->underLight, p.underLight.data() + first, bytes);
  std::memcpy(w->shade, p.shade.data() + first, bytes);
  std::memcpy(under, p.under.data() + first, bytes);
  AcrossColumns(p.slope.data() + first, p.offset.data() + first, p.last.data() + first, a, count, w->iy);
  CoverColumns(p.cover.data() + first, p.reach.data() + first, d, acrossPixels, count, w->cover);
}

// The same when the lines are rows: row `line` of the lines, pixels along it at normalised positions
// (first + i + 0.5) * perWidth.
inline void WeighAlongRow(const Prepared& p, std::size_t line, float perWidth, float acrossPixels, int first,
                          int count, ChunkLooks* w, int* under) {
  const float slope = p.slope[line] * perWidth;
  const float offset = p.offset[line] + (static_cast<float>(first) + 0.5f) * p.slope[line] * perWidth;
  const float last = p.last[line], cover = p.cover[line];
  const float reach = p.reach[line], middle = 0.5f / perWidth - static_cast<float>(first) - 0.5f;
  for (int i = 0; i < count; ++i) {
    const float at = static_cast<float>(i);
    w->ix[i] = static_cast<int>(Min(Max(at * slope + offset, 0.0f), last) * 256.0f + 0.5f);
    w->cover[i] = LayerBytes::Weight(Min(cover, Soft((reach - Abs(at - middle) * perWidth) * acrossPixels)));
  }
  std::fill_n(w->iy, count, p.along[line]);
  std::fill_n(w->second, count, p.top[line]);
  std::fill_n(w->light, count, p.light[line]);
  std::fill_n(w->underLight, count, p.underLight[line]);
  std::fill_n(w->shade, count, p.shade[line]);
  std::fill_n(under, count, p.under[line]);
}

// What the rows of one render read besides the weights.
struct RowInputs {
  Pixel::SampleFrame frames[2];
  bool inside[2] = {};
  __m128i colour;  // the colour below, 16-bit lanes in memory order
};

// The layer below one pixel, lit and weighed by `keep` (256ths).
template <int Alpha>
inline __m128i UnderPart(const RowInputs& in, const uint8_t* const* rows, int under, int light, int keep) {
  __m128i below = under == 2 ? in.colour : LayerBytes::Widen(rows[under]);
  if (light < 256) below = LayerBytes::Scale(below, LayerBytes::LightLanes<Alpha>(light));
  return keep == 256 ? below : LayerBytes::Scale(below, _mm_set1_epi16(static_cast<short>(keep)));
}

// The sheet at one pixel, lit.
template <int Alpha>
inline __m128i SheetPart(const RowInputs& in, int top, int ix, int iy, int light) {
  const __m128i t = LayerBytes::SampleLanes(in.frames[top], ix, iy, in.inside[top]);
  return light < 256 ? LayerBytes::Scale(t, LayerBytes::LightLanes<Alpha>(light)) : t;
}

// Writes `count` pixels from their weights; `rowA` and `rowB` are the inputs' pixels under them.
template <int Alpha>
void MixSheet(const RowInputs& in, const ChunkLooks& w, const int* under, const uint8_t* rowA, const uint8_t* rowB,
              int count, uint8_t* dst) {
  for (int i = 0; i < count; ++i) {
    if (w.shade[i]) continue;
    const int c = w.cover[i];
    const uint8_t* rows[2] = {rowA + 4 * i, rowB + 4 * i};
    const __m128i below = c < 256 ? UnderPart<Alpha>(in, rows, under[i], w.underLight[i], 256 - c) : _mm_setzero_si128();
    __m128i pixel = below;
    if (c > 0) {
      const __m128i sheet = SheetPart<Alpha>(in, w.second[i], w.ix[i], w.iy[i], w.light[i]);
      pixel = c == 256 ? sheet : _mm_add_epi16(below, LayerBytes::Scale(sheet, _mm_set1_epi16(static_cast<short>(c))));
    }
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel));
    std::memcpy(dst + 4 * i, &bytes, sizeof bytes);
  }
}

// The input whose sheet covers every pixel of a chunk, none handed back (0 or 1), or -1.
inline int WhollySheet(const ChunkLooks& w, int count) {
  int covered = 0, shaded = 0, second = 0;
  for (int i = 0; i < count; ++i) {
    covered += w.cover[i] == 256 ? 1 : 0;
    shaded += w.shade[i];
    second += w.second[i];
  }
  if (covered != count || shaded != 0) return -1;
  return second == 0 ? 0 : (second == count ? 1 : -1);
}

// Lights `count` pixels at `dst` in place: the colour channels scaled by light[i] (256ths), alpha kept.
template <int Alpha>
void LightSpan(const int* light, int count, uint8_t* dst) {
  for (int i = 0; i < count; ++i) {
    if (light[i] >= 256) continue;
    const __m128i lit = LayerBytes::Scale(LayerBytes::Widen(dst + 4 * i), LayerBytes::LightLanes<Alpha>(light[i]));
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(lit, lit));
    std::memcpy(dst + 4 * i, &bytes, sizeof bytes);
  }
}

// Weights of `count` pixels that show the current pixel of input `input` alone.
inline void Plain(int input, int count, ChunkLooks* w, int* under) {
  for (int i = 0; i < count; ++i) {
    w->cover[i] = 0;
    w->underLight[i] = 256;
    w->shade[i] = 0;
    under[i] = input;
  }
}

// The input a chunk shows alone, uncovered and none handed back (0 or 1), or -1.
inline int BareInput(const ChunkLooks& w, const int* under, int count) {
  int covered = 0, shaded = 0, first = 0, second = 0;
  for (int i = 0; i < count; ++i) {
    covered += w.cover[i];
    shaded += w.shade[i];
    first += under[i] == 0 ? 1 : 0;
    second += under[i] == 1 ? 1 : 0;
  }
  if (covered != 0 || shaded != 0) return -1;
  return first == count ? 0 : (second == count ? 1 : -1);
}

}  // namespace BentBytes

// 8-bit rows [begin, end) of T: weigh(y, v, first, count, &w, under) gives
// the weights of pixels [first, first + count) of picture row y (at
// normalised height v) and the layer below each; `colour` is the colour
// below, in logical order, and `f` what T's Shade takes.
template <class T, class Format, class Setup, class Weigh>
void WeighedByteRows(const CpuJob& job, const Setup& f, Vec4 colour, const CpuSources<Format>& prepared,
                     const Weigh& weigh, int begin, int end) {
  using namespace BentBytes;
  [[maybe_unused]] CpuSources<Format> sources = prepared;
  RowInputs in;
  in.frames[0] = Pixel::SampleFrame(job.a);
  in.frames[1] = Pixel::SampleFrame(job.b);
  for (int i = 0; i < 2; ++i) in.inside[i] = in.frames[i].width >= 2 && in.frames[i].height >= 2;
  float colourFloats[4];
  Format::ToMemoryOrder(colour, colourFloats);
  in.colour = _mm_setr_epi16(static_cast<short>(Pixel::Quantize(colourFloats[0])),
                             static_cast<short>(Pixel::Quantize(colourFloats[1])),
                             static_cast<short>(Pixel::Quantize(colourFloats[2])),
                             static_cast<short>(Pixel::Quantize(colourFloats[3])), 0, 0, 0, 0);
  const FrameView out = job.out;
  const float perWidth = 1.0f / job.k.size.x;
  ChunkLooks w;
  int under[kChunk];
  for (int row = begin; row < end; ++row) {
    const int y = out.flipped ? out.height - 1 - row : row;
    const float v = (static_cast<float>(y) + 0.5f) / job.k.size.y;
    const uint8_t* rowA = job.a.PictureRow(y);
    const uint8_t* rowB = job.b.PictureRow(y);
    for (int first = 0; first < out.width; first += kChunk) {
      const int count = out.width - first < kChunk ? out.width - first : kChunk;
      weigh(y, v, first, count, &w, under);
      uint8_t* dst = out.base + row * out.span + 4 * first;
      // A chunk of one input alone is copied, then lit.
      const int bare = BareInput(w, under, count);
      if (bare >= 0) {
        std::memcpy(dst, (bare == 0 ? rowA : rowB) + 4 * first, static_cast<std::size_t>(4 * count));
        LightSpan<Format::kAlpha>(w.underLight, count, dst);
        continue;
      }
      // A chunk wholly of the sheet is sampled a span at a time, then lit.
      const int sheet = WhollySheet(w, count);
      if (sheet >= 0) {
        Spans::SampleSpan(in.frames[sheet], w.ix, w.iy, count, dst);
        LightSpan<Format::kAlpha>(w.light, count, dst);
        continue;
      }
      MixSheet<Format::kAlpha>(in, w, under, rowA + 4 * first, rowB + 4 * first, count, dst);
      if constexpr (HandsBack<T, Setup, CpuSources<Format>>) {
        int shaded = 0;
        for (int i = 0; i < count; ++i) shaded += w.shade[i];
        if (shaded > 0) ShadeHandedBack<T>(f, w, y, first, count, perWidth, v, &sources, dst);
      }
    }
  }
}
#endif

// Renders an 8-bit frame of T with WeighedByteRows; false where the frame
// is not one the rows take (float frames, an input missing or smaller than
// the output).
template <class T, class Format, class Setup, class Weigh>
bool RenderWeighed(const CpuJob& job, const Setup& f, Vec4 colour, const Weigh& weigh) {
#if defined(__SSE2__)
  if constexpr (Format::kDepth == 4) {
    if (!CanMixBytes(job)) return false;
    const CpuSources<Format> sources(job, BlurRadii{});
    const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * Format::kDepth * 3;
    Common::ParallelRows(job.out.height, bytesPerRow, [&](int begin, int end) {
      WeighedByteRows<T, Format>(job, f, colour, sources, weigh, begin, end);
    });
    return true;
  }
#endif
  return false;
}

// Renders an 8-bit frame of T that is input `input` (0 or 1) copied, as RenderWeighed.
template <class T, class Format, class Setup>
bool RenderPlain(const CpuJob& job, const Setup& f, int input) {
  return RenderWeighed<T, Format>(job, f, Vec4{}, [input](int, float, int, int count, ChunkLooks* w, int* under) {
    BentBytes::Plain(input, count, w, under);
  });
}

// Renders an 8-bit frame of T from the lines of its render, as RenderWeighed.
template <class T, class Format, class Setup>
bool RenderSheet(const CpuJob& job, const Setup& f, const SheetLines& s) {
#if defined(__SSE2__)
  if constexpr (Format::kDepth == 4) {
    if (!CanMixBytes(job)) return false;
    const Pixel::SampleFrame frames[2] = {Pixel::SampleFrame(job.a), Pixel::SampleFrame(job.b)};
    const BentBytes::Prepared p(s, frames);
    const float perWidth = 1.0f / job.k.size.x;
    return RenderWeighed<T, Format>(job, f, s.colour,
                                    [&](int y, float v, int first, int count, ChunkLooks* w, int* under) {
                                      if (s.acrossRows) {
                                        BentBytes::WeighAlongRow(p, static_cast<std::size_t>(y), perWidth,
                                                                 s.acrossPixels, first, count, w, under);
                                      } else {
                                        BentBytes::WeighColumns(p, v, Abs(v - 0.5f), s.acrossPixels, first, count,
                                                                w, under);
                                      }
                                    });
  }
#endif
  return false;
}

}  // namespace Transitions
