// Tiles: the picture is cut into tiles (squares, hexagons, dots), each of
// which changes over on its own, in a wave or in a seeded order
// (ShapeMath.h: Staggered, TileOrder).
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Tiles.h"

#include <cmath>

#include "Effects/Transitions/BorderParams.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kTileAxes[] = {"Upright Axis", "Level Axis"};
constexpr const char* kSpreadTip = "How much later the last tile starts than the first; 0 starts them all at once.";

// The grid of square-ish tiles over the picture: `columns` across, as many
// rows as keep them square, each tile a whole number of pixels.
struct TileGrid {
  Vec2 count;   // columns, rows
  Vec2 cell;    // index of the pixel's tile
  Vec2 centre;  // the tile's centre, normalised
  Vec2 half;    // half a tile, normalised

  TileGrid(const ShadeConstants& k, float columns, Vec2 px) {
    count.x = Max(Floor(columns + 0.5f), 1.0f);
    count.y = Max(Floor(count.x / k.aspect + 0.5f), 1.0f);
    cell = {CellIndex(px.x, count.x, k.size.x), CellIndex(px.y, count.y, k.size.y)};
    half = Vec2{0.5f, 0.5f} / count;
    centre = (cell + Vec2{0.5f, 0.5f}) / count;
  }
};

// Mosaic tiles turn over one after another, showing the outgoing picture on
// their fronts and the incoming one on their backs, in perspective.
struct FlipTiles {
  static constexpr auto kParams = Join(
      {
          Slider("Columns", 8.0f, 2.0f, 32.0f, "Number of tiles across the picture."),
          Popup("Axis", 0, kTileAxes, "The axis each tile turns about."),
          Popup("Order", 2, kTileOrders, kTileOrderTip),
          Slider("Spread", 0.6f, 0.0f, 0.95f, kSpreadTip),
          Slider("Perspective", 0.5f, 0.0f, 1.0f, "Strength of the perspective on each turning tile."),
          Slider("Lighting", 0.4f, 0.0f, 1.0f, "How much a tile darkens as it turns away from the viewer."),
      },
      kBackgroundParams);
  static constexpr PresetSpec kPresets[] = {
      {"Diagonal Wave", {}},
      {"Random Tiles", {{"Order", 4}}},
      {"Rows Turning Over", {{"Axis", 1}, {"Order", 1}}},
      {"Large Tiles", {{"Columns", 4.0f}, {"Order", 3}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2 px, const auto& s) {
    const TileGrid grid(k, k.prm[SlotOf(kParams, "Columns")], px);
    const float phase = Staggered(k.progress, TileOrder(k.prm[SlotOf(kParams, "Order")], grid.centre, grid.cell, k.aspect),
                                  k.prm[SlotOf(kParams, "Spread")]);
    if (phase <= 0.0f) return s.A();
    if (phase >= 1.0f) return s.B();
    // The tile turned by an angle whose cosine and sine are c and sn, without trigonometry.
    const float turn = Ease(phase, 4.0f);
    const float c = 1.0f - 2.0f * turn;
    const float sn = 2.0f * std::sqrt(turn * (1.0f - turn));
    // Tile coordinates -1..1 with the turning axis upright, and half a tile in pixels.
    const bool level = k.prm[SlotOf(kParams, "Axis")] > 0.5f;
    const Vec2 local = (uv - grid.centre) / grid.half;
    const Vec2 halfPx = grid.half * k.size;
    const float x = level ? local.y : local.x, y = level ? local.x : local.y;
    const float halfX = level ? halfPx.y : halfPx.x, halfY = level ? halfPx.x : halfPx.y;
    // A point u across the turned tile is seen at x = u c / (1 - kp u sn).
    const float kp = 0.4f * k.prm[SlotOf(kParams, "Perspective")];
    const float den = c + kp * x * sn;
    const float u = Abs(den) > 1e-6f ? x / den : 0.0f;
    const float depth = 1.0f - kp * u * sn;
    const float right = c / (1.0f - kp * sn), left = -c / (1.0f + kp * sn);
    const float insideX = Min(x - Min(left, right), Max(left, right) - x) * halfX;
    const float insideY = (1.0f / depth - Abs(y)) * halfY;
    const float cover = Edge(Min(insideX, insideY), 1.0f);
    const Vec4 background = Background<FlipTiles>(k);
    if (cover <= 0.0f) return background;
    // The back shows the incoming picture the right way round.
    const float faceX = c > 0.0f ? u : -u, faceY = y * depth;
    const Vec2 face = level ? Vec2{faceY, faceX} : Vec2{faceX, faceY};
    const Vec2 q = grid.centre + face * grid.half;
    const float light = 1.0f - k.prm[SlotOf(kParams, "Lighting")] * (1.0f - Abs(c));
    return Mix(background, ScaleRgb(c > 0.0f ? s.A(q) : s.B(q), light), cover);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 count;
  count.x = max(floor(COLUMNS + 0.5), 1.0);
  count.y = max(floor(count.x / aspect + 0.5), 1.0);
  vec2 cell = vec2(cellIndex(px.x, count.x, size.x), cellIndex(px.y, count.y, size.y));
  vec2 halfTile = vec2(0.5) / count;
  vec2 centre = (cell + vec2(0.5)) / count;
  float phase = staggered(progress, tileOrder(ORDER, centre, cell), SPREAD);
  if (phase <= 0.0) return curA();
  if (phase >= 1.0) return curB();
  float turn = ease(phase, 4.0);
  float c = 1.0 - 2.0 * turn;
  float sn = 2.0 * sqrt(turn * (1.0 - turn));
  bool level = AXIS > 0.5;
  vec2 local = (uv - centre) / halfTile;
  vec2 halfPx = halfTile * size;
  float x = level ? local.y : local.x;
  float y = level ? local.x : local.y;
  float halfX = level ? halfPx.y : halfPx.x;
  float halfY = level ? halfPx.x : halfPx.y;
  float kp = 0.4 * PERSPECTIVE;
  float den = c + kp * x * sn;
  float u = abs(den) > 1e-6 ? x / den : 0.0;
  float depth = 1.0 - kp * u * sn;
  float right = c / (1.0 - kp * sn);
  float left = -c / (1.0 + kp * sn);
  float insideX = min(x - min(left, right), max(left, right) - x) * halfX;
  float insideY = (1.0 / depth - abs(y)) * halfY;
  float cover = edge(min(insideX, insideY), 1.0);
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  if (cover <= 0.0) return background;
  float faceX = c > 0.0 ? u : -u;
  float faceY = y * depth;
  vec2 face = level ? vec2(faceY, faceX) : vec2(faceX, faceY);
  vec2 q = centre + face * halfTile;
  float light = 1.0 - LIGHTING * (1.0 - abs(c));
  return mix(background, scaleRgb(c > 0.0 ? sampleA(q) : sampleB(q), light), cover);
}
)";
};

// A honeycomb: each hexagon of the incoming picture grows from its centre,
// in a wave running out from a point, with an optional rim.
struct Hexagons {
  static constexpr auto kParams = Join(
      {
          Slider("Hexagons", 12.0f, 3.0f, 40.0f, "Number of hexagons across the picture."),
          Point("Origin", 0.5f, 0.5f, "Where the wave of hexagons starts."),
          Slider("Spread", 0.7f, 0.0f, 0.95f, kSpreadTip),
          Slider("Softness", 0.05f, 0.0f, 0.5f, "Width of the soft edge, as a share of a hexagon."),
      },
      kBorderParams);
  static constexpr PresetSpec kPresets[] = {
      {"Honeycomb", {}},
      {"From the Corner", {{"Origin", 0.0f, 0.0f}}},
      {"Large Cells", {{"Hexagons", 6.0f}}},
      {"Golden Rims", {{"Border Width", 0.008f}, {"Border Color", 1.0f, 0.8f, 0.2f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    // Hexagons with upright sides and inner radius ri: two rectangular
    // lattices of centres, offset by half their period; the nearer centre wins.
    const Vec2 p = uv * Vec2{k.aspect, 1.0f};
    const float ri = k.aspect / (2.0f * Max(Floor(k.prm[SlotOf(kParams, "Hexagons")] + 0.5f), 1.0f));
    const Vec2 period{2.0f * ri, 3.4641016f * ri};
    const Vec2 a = p - (Vec2{Floor(p.x / period.x), Floor(p.y / period.y)} + Vec2{0.5f, 0.5f}) * period;
    const Vec2 shifted = p - period * 0.5f;
    const Vec2 b = shifted - (Vec2{Floor(shifted.x / period.x), Floor(shifted.y / period.y)} + Vec2{0.5f, 0.5f}) * period;
    const Vec2 local = Dot(a, a) < Dot(b, b) ? a : b;
    const float gauge = Max(Abs(local.x), 0.5f * Abs(local.x) + 0.8660254f * Abs(local.y));
    // The wave reaches each hexagon by the distance of its centre from the origin.
    const Vec2 origin = k.Point(SlotOf(kParams, "Origin"));
    const float reach = Length(p - local - origin * Vec2{k.aspect, 1.0f}) / FarthestCorner(origin, k.aspect);
    const float phase = Ease(Staggered(k.progress, Min(reach, 1.0f), k.prm[SlotOf(kParams, "Spread")]), 2.0f);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * ri, 1.0f / k.size.y);
    const float border = k.prm[SlotOf(kParams, "Border Width")];
    const float radius = Mix(-border - 0.5f * w, ri + w, phase);
    const Vec4 borderColour = k.OpaqueColor(SlotOf(kParams, "Border Color"));
    return Bordered(s.A(), borderColour, s.B(), Edge(radius - gauge, w), Edge(radius + border - gauge, w));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 p = uv * vec2(aspect, 1.0);
  float ri = aspect / (2.0 * max(floor(HEXAGONS + 0.5), 1.0));
  vec2 period = vec2(2.0 * ri, 3.4641016 * ri);
  vec2 a = p - (floor(p / period) + vec2(0.5)) * period;
  vec2 shifted = p - period * 0.5;
  vec2 b = shifted - (floor(shifted / period) + vec2(0.5)) * period;
  vec2 local = dot(a, a) < dot(b, b) ? a : b;
  float gauge = max(abs(local.x), 0.5 * abs(local.x) + 0.8660254 * abs(local.y));
  vec2 origin = ORIGIN;
  float reach = length(p - local - origin * vec2(aspect, 1.0)) / farthestCorner(origin);
  float phase = ease(staggered(progress, min(reach, 1.0), SPREAD), 2.0);
  float w = max(SOFTNESS * ri, 1.0 / size.y);
  float border = BORDER_WIDTH;
  float radius = mix(-border - 0.5 * w, ri + w, phase);
  return bordered(curA(), vec4(BORDER_COLOR, 1.0), curB(), edge(radius - gauge, w), edge(radius + border - gauge, w));
}
)";
};

// Dots of the incoming picture on a square grid grow until they merge, in a
// wave travelling across the picture, like a halftone screen filling up.
struct PolkaDots {
  static constexpr ParamSpec kParams[] = {
      Slider("Dots", 16.0f, 4.0f, 60.0f, "Number of dots across the picture."),
      Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction the wave of growing dots travels: 0 moves right, 90 moves down."),
      Slider("Spread", 0.6f, 0.0f, 0.95f, "How much later the last dots start growing than the first; 0 grows all at once."),
      Slider("Softness", 0.08f, 0.0f, 0.5f, "Width of the soft edge, as a share of the distance between dots."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Polka Dots", {}},
      {"All at Once", {{"Spread", 0.0f}}},
      {"Fine Halftone", {{"Dots", 48.0f}, {"Angle", 45.0f}}},
      {"Big Dots Down", {{"Dots", 8.0f}, {"Angle", 90.0f}}},
  };

  // Coverage of point p by the dot centred at c, in picture heights.
  static float DotCover(const ShadeConstants& k, Vec2 p, Vec2 c, Vec2 direction, float reach, float spacing, float w) {
    const Vec2 middle{0.5f * k.aspect, 0.5f};
    const float order = Clamp((Dot(c - middle, direction) + reach) / (2.0f * reach), 0.0f, 1.0f);
    const float phase = Staggered(k.progress, order, k.prm[SlotOf(kParams, "Spread")]);
    // Fully grown, a dot reaches the corners of its square.
    const float radius = Mix(-0.5f * w, 0.70710678f * spacing + w, phase);
    return Edge(radius - Length(p - c), w);
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float spacing = k.aspect / Max(Floor(k.prm[SlotOf(kParams, "Dots")] + 0.5f), 1.0f);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * spacing, 1.0f / k.size.y);
    const Vec2 p = uv * Vec2{k.aspect, 1.0f};
    // Only the four dots round the point can reach it.
    const Vec2 first{Floor(p.x / spacing - 0.5f) + 0.5f, Floor(p.y / spacing - 0.5f) + 0.5f};
    float cover = 0.0f;
    for (int i = 0; i < 4; ++i) {
      const Vec2 c = (first + Vec2{static_cast<float>(i & 1), static_cast<float>(i >> 1)}) * spacing;
      cover = Max(cover, DotCover(k, p, c, direction, reach, spacing, w));
    }
    return Mix(s.A(), s.B(), cover);
  }
  static constexpr const char* kGlsl = R"(
float dotCover(vec2 p, vec2 c, vec2 direction, float reach, float spacing, float w) {
  vec2 middle = vec2(0.5 * aspect, 0.5);
  float order = clamp((dot(c - middle, direction) + reach) / (2.0 * reach), 0.0, 1.0);
  float phase = staggered(progress, order, SPREAD);
  float radius = mix(-0.5 * w, 0.70710678 * spacing + w, phase);
  return edge(radius - length(p - c), w);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float spacing = aspect / max(floor(DOTS + 0.5), 1.0);
  float w = max(SOFTNESS * spacing, 1.0 / size.y);
  vec2 p = uv * vec2(aspect, 1.0);
  vec2 first = floor(p / spacing - 0.5) + 0.5;
  float cover = 0.0;
  cover = max(cover, dotCover(p, first * spacing, direction, reach, spacing, w));
  cover = max(cover, dotCover(p, (first + vec2(1.0, 0.0)) * spacing, direction, reach, spacing, w));
  cover = max(cover, dotCover(p, (first + vec2(0.0, 1.0)) * spacing, direction, reach, spacing, w));
  cover = max(cover, dotCover(p, (first + vec2(1.0, 1.0)) * spacing, direction, reach, spacing, w));
  return mix(curA(), curB(), cover);
}
)";
};

// In every tile a square outline of the incoming picture grows from the
// centre to the tile's edge, then thickens inwards until the tile is full.
struct SquaresWire {
  static constexpr ParamSpec kParams[] = {
      Slider("Squares", 10.0f, 2.0f, 40.0f, "Number of squares across the picture."),
      Popup("Order", 4, kTileOrders, kTileOrderTip),
      Slider("Spread", 0.6f, 0.0f, 0.95f, kSpreadTip),
      Slider("Line Width", 0.1f, 0.02f, 0.5f, "Width of the outline while it grows, as a share of a square."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Random Squares", {}},
      {"Left to Right", {{"Order", 0}}},
      {"Fine Wire", {{"Squares", 20.0f}, {"Line Width", 0.04f}}},
      {"From the Center", {{"Order", 3}, {"Spread", 0.8f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2 px, const auto& s) {
    const TileGrid grid(k, k.prm[SlotOf(kParams, "Squares")], px);
    const float phase = Staggered(k.progress, TileOrder(k.prm[SlotOf(kParams, "Order")], grid.centre, grid.cell, k.aspect),
                                  k.prm[SlotOf(kParams, "Spread")]);
    // Distances in tile units (1 from the centre to an edge); a pixel is `w` of them.
    const Vec2 local = (uv - grid.centre) / grid.half;
    const float gauge = Max(Abs(local.x), Abs(local.y));
    const Vec2 halfPx = grid.half * k.size;
    const float w = 1.0f / Min(halfPx.x, halfPx.y);
    // Pixels of a tile lie within half a pixel of its nominal edge, hence the margins.
    const float outer = Mix(-0.5f * w, 1.0f + w, Ramp(0.0f, 0.6f, phase));
    const float thickness = Mix(2.0f * k.prm[SlotOf(kParams, "Line Width")], 1.0f + 3.0f * w, Ramp(0.45f, 1.0f, phase));
    return Mix(s.A(), s.B(), IntervalCoverage(gauge, outer - thickness, outer, w));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 count;
  count.x = max(floor(SQUARES + 0.5), 1.0);
  count.y = max(floor(count.x / aspect + 0.5), 1.0);
  vec2 cell = vec2(cellIndex(px.x, count.x, size.x), cellIndex(px.y, count.y, size.y));
  vec2 halfTile = vec2(0.5) / count;
  vec2 centre = (cell + vec2(0.5)) / count;
  float phase = staggered(progress, tileOrder(ORDER, centre, cell), SPREAD);
  vec2 local = (uv - centre) / halfTile;
  float gauge = max(abs(local.x), abs(local.y));
  vec2 halfPx = halfTile * size;
  float w = 1.0 / min(halfPx.x, halfPx.y);
  float outer = mix(-0.5 * w, 1.0 + w, ramp(0.0, 0.6, phase));
  float thickness = mix(2.0 * LINE_WIDTH, 1.0 + 3.0 * w, ramp(0.45, 1.0, phase));
  return mix(curA(), curB(), intervalCoverage(gauge, outer - thickness, outer, w));
}
)";
};

}  // namespace

const TransitionDefinition kFlipTiles = MakeDefinition<FlipTiles>();
const TransitionDefinition kHexagons = MakeDefinition<Hexagons>();
const TransitionDefinition kPolkaDots = MakeDefinition<PolkaDots>();
const TransitionDefinition kSquaresWire = MakeDefinition<SquaresWire>();

}  // namespace Transitions
