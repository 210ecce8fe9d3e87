// Helpers of the shape and pattern wipes and the tiles (ShapeWipes.cpp,
// PatternWipes.cpp, Tiles.cpp). Each mirrors a function of the GLSL prelude
// (the section "Shapes and tiles" of kPrelude in GlslProgram.cpp) with the
// same formula, as ShadingMath.h does for the common helpers.
#pragma once

#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

// Coverage of the soft interval [lo, hi] repeated every `period` along x,
// for x in [0, period): an interval reaching past either end of the period
// also covers the other end. The prelude's periodicCoverage.
inline float PeriodicCoverage(float x, float lo, float hi, float period, float w) {
  return Min(IntervalCoverage(x, lo, hi, w) + IntervalCoverage(x - period, lo, hi, w) +
                 IntervalCoverage(x + period, lo, hi, w),
             1.0f);
}

// How far a piece whose turn comes at `order` (0 first .. 1 last) has got at
// progress p, when the last piece starts `spread` (below 1) after the first:
// 0 before its start, 1 from its end on; every piece ends by p = 1. The
// prelude's staggered.
inline float Staggered(float p, float order, float spread) {
  return Clamp((p - spread * order) / (1.0f - spread), 0.0f, 1.0f);
}

// The distance (in picture heights) from `centre` (normalised picture
// coordinates) to the farthest corner of the picture. The prelude's farthestCorner.
inline float FarthestCorner(Vec2 centre, float aspect) {
  const float dx = Max(centre.x, 1.0f - centre.x) * aspect;
  const float dy = Max(centre.y, 1.0f - centre.y);
  return Length(Vec2{dx, dy});
}

// The orders in which tiles take their turn: the pop-up "Order" of the tiles.
inline constexpr const char* kTileOrders[] = {"Left to Right", "Top to Bottom", "Diagonal", "From Center", "Random"};
inline constexpr const char* kTileOrderTip = "The order in which the tiles take their turn.";

// When the tile with centre `centre` (normalised picture coordinates) and
// integer index `cell` takes its turn (0 first .. 1 last) in tile order
// `order` (kTileOrders). The prelude's tileOrder.
inline float TileOrder(float order, Vec2 centre, Vec2 cell, float aspect) {
  if (order < 0.5f) return centre.x;
  if (order < 1.5f) return centre.y;
  if (order < 2.5f) return 0.5f * (centre.x + centre.y);
  if (order < 3.5f) {
    const Vec2 v = (centre - Vec2{0.5f, 0.5f}) * Vec2{aspect, 1.0f};
    return Min(Length(v) / FarthestCorner(Vec2{0.5f, 0.5f}, aspect), 1.0f);
  }
  return Hash(cell.x, cell.y, 17.0f);
}

}  // namespace Transitions
