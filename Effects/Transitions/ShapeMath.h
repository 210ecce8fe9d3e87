// Helpers of the shape and pattern wipes and the tiles (ShapeWipes.cpp,
// PatternWipes.cpp, Tiles.cpp). Each mirrors a function of the GLSL prelude
// (the section "Shapes and tiles" of kPrelude in GlslProgram.cpp) with the
// same formula, as ShadingMath.h does for the common helpers.
//
// Most of these transitions mix the inputs' pixels in place (CoverageMix in
// TransitionCode.h), and their coverage runs for every pixel of a frame, so
// the helpers avoid divisions and trigonometry: distances arrive already
// divided by the edge width, and angles come from a polynomial.
#pragma once

#include <cmath>

#include "Effects/Transitions/BorderParams.h"
#include "Effects/Transitions/ShadingMath.h"
#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

// GLSL floor and fract for |v| below 2^22, written with additions and a
// select only: adding and taking away 1.5 x 2^23 rounds to a whole number.
// std::floor cannot run on vectors without SSE4.1; these can, so the
// coverage loops of these transitions run four pixels at a time.
inline float FloorOf(float v) {
  const float nearest = (v + 12582912.0f) - 12582912.0f;
  return nearest > v ? nearest - 1.0f : nearest;
}
inline float FractOf(float v) { return v - FloorOf(v); }

// v limited to 0..1 with two selects (minimum and maximum instructions); NaN gives 0.
inline float Saturate(float v) { return Min(Max(v, 0.0f), 1.0f); }

// Coverage of a pixel whose centre lies `t` edge widths inside an edge
// (negative outside): 0 from half a width outside, 1 from half a width
// inside, smooth between. Edge(d, w) as Soft(d / w). The prelude's soft.
inline float Soft(float t) {
  const float c = Saturate(t + 0.5f);
  return c * c * (3.0f - 2.0f * c);
}

// Coverage of the interval [lo, hi] at x, all in edge widths; an interval
// narrower than one width never covers fully, an empty one not at all. The
// prelude's softInterval.
inline float SoftInterval(float x, float lo, float hi) {
  return Max(Min(Min(Soft(x - lo), Soft(hi - x)), hi - lo), 0.0f);
}

// Coverage of the interval [lo, hi] repeated every `period` along x, for x
// in [0, period), all in edge widths: an interval reaching past either end of
// the period also covers the other end. The prelude's periodicCoverage.
inline float PeriodicCoverage(float x, float lo, float hi, float period) {
  return Min(SoftInterval(x, lo, hi) + SoftInterval(x - period, lo, hi) + SoftInterval(x + period, lo, hi), 1.0f);
}

// PeriodicCoverage for an interval starting half a width before the period,
// [-1/2, hi] with hi up to period + 1/2, as a hand sweeping a sector uncovers:
// the copy a period later adds nothing there. The prelude's sweptCoverage.
inline float SweptCoverage(float x, float hi, float period) {
  return Min(SoftInterval(x, -0.5f, hi) + SoftInterval(x - period, -0.5f, hi), 1.0f);
}

// The direction of v clockwise from twelve o'clock (y points down), in turns
// 0..1; 0 for the zero vector. The arctangent of the octant is a polynomial
// within 1e-5 radians. The prelude's turnOf.
inline float TurnOf(Vec2 v) {
  const float ax = Abs(v.x), ay = Abs(v.y);
  const float lesser = Min(ax, ay), greater = Max(ax, ay);
  const float a = greater > 0.0f ? lesser / greater : 0.0f;
  const float s = a * a;
  const float octant = (((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a) * 0.159154943f;
  const float fromVertical = ax > ay ? 0.25f - octant : octant;
  const float fromUp = v.y > 0.0f ? 0.5f - fromVertical : fromVertical;
  return v.x < 0.0f ? 1.0f - fromUp : fromUp;
}

// A number in [0, 1) that looks random, for each whole number n below a
// million: a golden-ratio sequence scattered by squaring. Far cheaper than
// Hash; rounding can only move the result by a few millionths between the CPU
// and the GPU. The prelude's scatter.
inline float Scatter(float n) {
  const float golden = FractOf(n * 0.618034f);
  return FractOf(golden * golden * 97.0f);
}

// The timing of pieces that take their turn one after another: the last
// starts `spread` (below 1) after the first, and every one ends by p = 1.
struct Stagger {
  float spread;
  float pace;  // 1 / (1 - spread): how fast one piece goes through its turn

  explicit Stagger(float lateness) : spread(lateness), pace(1.0f / (1.0f - lateness)) {}
  // How far the piece whose turn comes at `order` (0 first .. 1 last) has
  // got at progress p: 0 before its start, 1 from its end on. The prelude's
  // staggered.
  float Phase(float p, float order) const { return Saturate((p - spread * order) * pace); }
};

// Index of the cell of `count` equal cells across a size whose reciprocal is
// `perSize` that holds pixel `index`: CellIndex with a multiplication, which
// gives the same cell, as (index count + 0.5) / size is never within rounding
// of a whole number for counts below 128 and sizes up to 16384.
inline float CellOf(float index, float count, float perSize) { return FloorOf((index * count + 0.5f) * perSize); }

// The distance (in picture heights) from `centre` (normalised picture
// coordinates) to the farthest corner of the picture. The prelude's farthestCorner.
inline float FarthestCorner(Vec2 centre, float aspect) {
  const float dx = Max(centre.x, 1.0f - centre.x) * aspect;
  const float dy = Max(centre.y, 1.0f - centre.y);
  return Length(Vec2{dx, dy});
}

// Edge spans (TransitionCode.h) of shapes whose edges follow lines.
//
// A position that grows linearly along a row: at + (u - 0.5) slope, u the
// row's normalised horizontal coordinate.
struct RowLine {
  float at = 0.0f, slope = 0.0f;
  float Low() const { return at - 0.5f * Abs(slope); }
  float High() const { return at + 0.5f * Abs(slope); }
};

// Adds the stretch of the row where the position lies within `half` of
// `centre`. Positions are in edge widths: a row along which the position
// moves by under a thousandth of one has one coverage to within half a
// level, and needs no span.
inline void AddBand(EdgeSpanList* list, RowLine line, float centre, float half) {
  if (Abs(line.slope) < 1e-3f) return;
  const float a = 0.5f + (centre - half - line.at) / line.slope, b = 0.5f + (centre + half - line.at) / line.slope;
  if (Max(a, b) >= 0.0f && Min(a, b) <= 1.0f) list->Add(Min(a, b), Max(a, b));
}

// AddBand for every centre offsets[j] + k period (k whole) the row's
// positions come near, in order along the row when the offsets are in order
// and less than a period apart (which keeps sorting the spans cheap).
inline void AddPeriodicBands(EdgeSpanList* list, RowLine line, const float* offsets, int count, float period,
                             float half) {
  const float first = FloorOf((line.Low() - half - offsets[count - 1]) / period);
  const float last = FloorOf((line.High() + half - offsets[0]) / period) + 1.0f;
  if ((last - first + 1.0f) * static_cast<float>(count) > static_cast<float>(kMaxEdgeSpans)) {
    list->AddWholeRow();
    return;
  }
  const bool forward = line.slope > 0.0f;
  for (float step = 0.0f; step <= last - first; step += 1.0f) {
    const float k = forward ? first + step : last - step;
    for (int j = 0; j < count; ++j) AddBand(list, line, offsets[forward ? j : count - 1 - j] + k * period, half);
  }
}

// Adds the stretch of the row `y` picture heights below `centre` (normalised
// coordinates) that lies within `half` of the line through the centre along
// `direction` (picture heights, a unit vector); `perAspect` is 1 / the aspect.
inline void AddLineStrip(EdgeSpanList* list, Vec2 centre, float perAspect, Vec2 direction, float y, float half) {
  // |x d.y - y d.x| < half: the row's crossing of the strip round the line.
  if (Abs(direction.y) > 1e-6f) {
    const float a = (y * direction.x - half) / direction.y, b = (y * direction.x + half) / direction.y;
    list->Add(centre.x + Min(a, b) * perAspect, centre.x + Max(a, b) * perAspect);
  } else if (Abs(y) < half) {
    list->AddWholeRow();
  }
}

// Adds the stretch of the row `y` picture heights below `centre` that lies
// within `radius` of it.
inline void AddDisc(EdgeSpanList* list, Vec2 centre, float perAspect, float y, float radius) {
  if (Abs(y) >= radius) return;
  const float x = std::sqrt(radius * radius - y * y) * perAspect;
  list->Add(centre.x - x, centre.x + x);
}

// A row cut into `count` equal pieces, seen from a centre, for shapes whose
// edges curve round it: the middle of each piece and bounds on how far its
// pixels lie from the centre and how far their direction turns from the
// middle's. A piece whose bounds keep it clear of every edge is wholly one input.
struct RowPieces {
  Vec2 centre;       // normalised picture coordinates
  float aspect;
  float y;           // the row's offset from the centre, picture heights
  float count;
  float halfLength;  // half a piece, picture heights

  RowPieces(Vec2 middle, float pictureAspect, float v, float pieces)
      : centre(middle),
        aspect(pictureAspect),
        y(v - middle.y),
        count(pieces),
        halfLength(0.5f * pictureAspect / pieces) {}
  // The offset of piece i's middle from the centre (picture heights).
  Vec2 Middle(float i) const { return {((i + 0.5f) / count - centre.x) * aspect, y}; }
  // A bound below the distance from the centre of every pixel of a piece whose middle is `r` from it.
  float Nearest(float r) const { return Max(Max(r - halfLength, Abs(y)), 1e-6f); }
  // A bound on how far (in turns) the direction of a pixel of such a piece is from the middle's.
  float Turning(float nearest) const { return halfLength / (2.0f * kPi * nearest) + 1e-4f; }
  // The piece i as a span, first to last.
  RowSpan Span(int i) const { return {static_cast<float>(i) / count, static_cast<float>(i + 1) / count}; }
};

// Spans for a row of pieces of which each is wholly outgoing (kind 0), wholly
// incoming (1) or not known to be either (0.5): every unknown piece, and a
// seam where a wholly outgoing piece meets a wholly incoming one.
inline int PieceSpans(const RowPieces& row, const float* kinds, RowSpan* spans) {
  EdgeSpanList list(spans);
  const int count = static_cast<int>(row.count);
  for (int i = 0; i < count; ++i) {
    const RowSpan piece = row.Span(i);
    if (kinds[i] == 0.5f) {
      list.Add(piece.first, piece.last);
    } else if (i > 0 && kinds[i - 1] != 0.5f && kinds[i] != kinds[i - 1]) {
      list.Add(piece.first, piece.first);
    }
  }
  return list.Count();
}
// How many pieces of about 16 pixels a row `width` pixels wide is cut into, at most kMaxPieces.
inline constexpr int kMaxPieces = 128;
inline float PiecesAcross(float width) { return Clamp(FloorOf(width / 16.0f), 1.0f, static_cast<float>(kMaxPieces)); }

// The direction of `turn` (turns clockwise from twelve o'clock, y down).
inline Vec2 TurnDirection(float turn) { return {std::sin(2.0f * kPi * turn), -std::cos(2.0f * kPi * turn)}; }

// The orders in which tiles take their turn: the pop-up "Order" of the tiles.
inline constexpr const char* kTileOrders[] = {"Left to Right", "Top to Bottom", "Diagonal", "From Center", "Random"};
inline constexpr const char* kTileOrderTip = "The order in which the tiles take their turn.";

// When a tile takes its turn in tile order `order` (kTileOrders), 0 first ..
// 1 last. Every order is worked out for every tile and the chosen one kept by
// its weight of 1, so that the loop over pixels has no branches. The
// prelude's tileOrder.
struct TileOrder {
  float byX = 0.0f, byY = 0.0f, diagonal = 0.0f, fromCentre = 0.0f, random = 0.0f;
  Vec2 stretch;       // aspect, 1
  float perFarthest;  // 1 / the distance from the middle to a corner

  TileOrder(float order, float aspect)
      : stretch{aspect, 1.0f}, perFarthest(1.0f / FarthestCorner(Vec2{0.5f, 0.5f}, aspect)) {
    float& chosen = order < 0.5f ? byX : order < 1.5f ? byY : order < 2.5f ? diagonal : order < 3.5f ? fromCentre : random;
    chosen = 1.0f;
  }
  // The turn of the tile with centre `centre` (normalised picture
  // coordinates) and whole-number index `cell`.
  float Of(Vec2 centre, Vec2 cell) const {
    const float radial = Min(Length((centre - Vec2{0.5f, 0.5f}) * stretch) * perFarthest, 1.0f);
    return byX * centre.x + byY * centre.y + diagonal * 0.5f * (centre.x + centre.y) + fromCentre * radial +
           random * Scatter(cell.x + 113.0f * cell.y);
  }
};

// The coverage of an incoming picture alone, without a band.
inline Coverage Plain(float incoming) { return {incoming, incoming}; }

// The rest of a transition T that mixes in place (CoverageMix): no band
// unless T declares BandColor itself, and the Shade that gives the mix of
// the 8-bit path in floats (for float frames and missing inputs). The float
// path prepares T's plan once per render; a T that hands pixels back
// (kShadeThisPixel) shades them with its Shade(plan, k, uv, px, s) and says
// `using MixesInPlace<T>::Shade;`.
template <class T>
struct MixesInPlace {
  static Vec4 BandColor(const ShadeConstants&) { return {}; }

  // What every pixel of a render on the float path shares.
  template <class Plan>
  struct Prepared {
    Plan plan;
    Vec4 band;  // the band's colour
    ShadeConstants k;
  };
  static auto PrepareShading(const ShadeConstants& k) {
    return Prepared<decltype(T::Prepare(k))>{T::Prepare(k), T::BandColor(k), k};
  }
  template <class Plan>
  static Vec4 Shade(const Prepared<Plan>& f, Vec2 uv, Vec2 px, const auto& s) {
    const Coverage cover = T::Cover(f.plan, uv, px);
    if constexpr (requires { T::Shade(f.plan, f.k, uv, px, s); }) {
      if (cover.incoming < 0.0f) return T::Shade(f.plan, f.k, uv, px, s);
    }
    return Bordered(s.A(), f.band, s.B(), cover.incoming, cover.band);
  }
  // A pixel with the constants alone (the 8-bit path never hands pixels of such a T back).
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2 px, const auto& s) {
    return Shade(PrepareShading(k), uv, px, s);
  }
};

}  // namespace Transitions
