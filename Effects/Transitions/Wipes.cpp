// Wipes: a moving boundary separates the outgoing picture from the incoming
// one. Every boundary is anti-aliased over at least one pixel, which is also
// what keeps the CPU and the GPU results equal along it.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Wipes.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "Effects/Transitions/BorderParams.h"
#include "Effects/Transitions/Noise.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kClockDirections[] = {"Clockwise", "Counterclockwise"};
constexpr const char* kIrisShapes[] = {"Circle", "Oval", "Diamond", "Square", "Star"};

constexpr const char* kSoftnessTip = "Width of the soft edge, as a share of the picture height.";

// A straight edge at an angle (radians, 0 moves right, clockwise), with an
// optional coloured border.
struct LinearWipe : MixesInPlace<LinearWipe> {
  static constexpr auto kParams = Join(
      {
          Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction the edge travels: 0 moves right, 90 moves down."),
          Slider("Softness", 0.02f, 0.0f, 0.5f, kSoftnessTip),
      },
      kBorderParams);
  static constexpr PresetSpec kPresets[] = {
      {"Left to Right", {}},
      {"Top to Bottom", {{"Angle", 90.0f}}},
      {"Soft Diagonal", {{"Angle", 45.0f}, {"Softness", 0.2f}}},
      {"White Border", {{"Softness", 0.0f}, {"Border Width", 0.01f}}},
  };

  struct Plan {
    Vec2 stretch;    // normalised units to picture-height units
    Vec2 direction;  // of travel
    float front;     // of the incoming side, along the direction from the centre
    float border;
    float perEdge;   // 1 / the width of the soft edge
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const float border = k.prm[SlotOf(kParams, "Border Width")];
    return {Vec2{k.aspect, 1.0f}, direction, Mix(-reach - border - 0.5f * w, reach + 0.5f * w, k.progress), border,
            1.0f / w};
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const float along = Dot((uv - Vec2{0.5f, 0.5f}) * f.stretch, f.direction);
    return {Soft((f.front - along) * f.perEdge), Soft((f.front + f.border - along) * f.perEdge)};
  }
  // Along a row the position along the direction grows linearly with x: the
  // coverage changes only where it is within half an edge width of the front
  // or of the band's far side.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    const float halfEdge = 0.5f / f.perEdge + kSpanSlack;
    const float lo = f.front - halfEdge, hi = f.front + f.border + halfEdge;
    const float across = (v - 0.5f) * f.stretch.y * f.direction.y;
    const float slope = f.stretch.x * f.direction.x;  // along = across + (u - 0.5) slope
    if (Abs(slope) < 1e-6f) {
      const bool touches = across + 0.5f * Abs(slope) >= lo && across - 0.5f * Abs(slope) <= hi;
      spans[0] = {0.0f, 1.0f};
      return touches ? 1 : 0;
    }
    const float first = 0.5f + (lo - across) / slope, last = 0.5f + (hi - across) / slope;
    spans[0] = {Min(first, last), Max(first, last)};
    return 1;
  }
  static Vec4 BandColor(const ShadeConstants& k) { return k.OpaqueColor(SlotOf(kParams, "Border Color")); }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float w = max(SOFTNESS, 1.0 / size.y);
  float border = BORDER_WIDTH;
  float front = mix(-reach - border - 0.5 * w, reach + 0.5 * w, progress);
  float along = dot(v, direction);
  vec4 borderColour = vec4(BORDER_COLOR, 1.0);
  return bordered(curA(), borderColour, curB(), edge(front - along, w), edge(front + border - along, w));
}
)";
};

// A hand sweeping round a centre, from a start angle (radians from 12 o'clock).
struct ClockWipe : MixesInPlace<ClockWipe> {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Angle("Start Angle", 0.0f, 0.0f, 360.0f, "Where the hand starts, clockwise from twelve o'clock."),
      Popup("Direction", 0, kClockDirections, "The way the hand turns."),
      Slider("Softness", 0.01f, 0.0f, 0.3f, kSoftnessTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Clockwise", {}},
      {"Counterclockwise", {{"Direction", 1}}},
      {"From Three O'Clock", {{"Start Angle", 90.0f}}},
  };

  // The uncovered sector is [0, width) turns from the hand's start, shifted
  // by `shift` turns once the hand is past half way, when the covered one is
  // the narrower and `cover` counts it the other way.
  struct Plan {
    Vec2 centre, stretch;
    float start;      // the hand's start, in turns
    float sign;       // 1 clockwise, -1 counterclockwise
    float width, shift;
    float base, cover;
    float arcPerEdge;  // 2 pi / the width of the soft edge
    Vec2 rays[2];      // directions of the sector's sides (picture heights)
    float disc;        // radius within which the sector is too narrow to cover a pixel fully
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float p = k.progress;
    const bool first = p <= 0.5f;
    Plan plan{k.Point(SlotOf(kParams, "Center")),
              Vec2{k.aspect, 1.0f},
              k.prm[SlotOf(kParams, "Start Angle")] / (2.0f * kPi),
              k.prm[SlotOf(kParams, "Direction")] < 0.5f ? 1.0f : -1.0f,
              first ? p : 1.0f - p,
              first ? 0.0f : p,
              first ? 0.0f : 1.0f,
              first ? 1.0f : -1.0f,
              2.0f * kPi / Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y),
              {},
              0.0f};
    const float sides[2] = {plan.start + plan.sign * plan.shift, plan.start + plan.sign * (plan.shift + plan.width)};
    for (int i = 0; i < 2; ++i) {
      plan.rays[i] = TurnDirection(sides[i]);
    }
    plan.disc = plan.width * plan.arcPerEdge > 1e-6f ? 1.0f / (plan.width * plan.arcPerEdge) : 1e6f;
    return plan;
  }
  // The coverage changes only within half an edge width of the sector's two
  // sides (here: of the lines through them) and within the disc round the
  // centre where the sector is narrower than the edge.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    EdgeSpanList list(spans);
    const float y = v - f.centre.y, perAspect = 1.0f / f.stretch.x;
    for (const Vec2 d : f.rays) AddLineStrip(&list, f.centre, perAspect, d, y, kPi / f.arcPerEdge + kSpanSlack);
    AddDisc(&list, f.centre, perAspect, y, f.disc + kSpanSlack);
    return list.Count();
  }
  // Coverage of the angular interval [0, width) (fractions of a turn) at
  // position `turn`, where one turn is `arc` edge widths long.
  [[gnu::always_inline]] static float Wedge(float turn, float width, float arc) {
    const float inside = turn < width ? Min(turn, width - turn) : -Min(turn - width, 1.0f - turn);
    return Min(Soft(inside * arc), width * arc);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float turn = FractOf(FractOf(f.sign * (TurnOf(v) - f.start)) - f.shift);
    return Plain(f.base + f.cover * Wedge(turn, f.width, Length(v) * f.arcPerEdge));
  }
  static constexpr const char* kGlsl = R"(
float wedge(float turn, float width, float arc) {
  float inside = turn < width ? min(turn, width - turn) : -min(turn - width, 1.0 - turn);
  return min(soft(inside * arc), width * arc);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 v = (uv - CENTER) * vec2(aspect, 1.0);
  float arc = 2.0 * PI * length(v) / max(SOFTNESS, 1.0 / size.y);
  float turn = fract((DIRECTION < 0.5 ? 1.0 : -1.0) * (turnOf(v) - START_ANGLE / (2.0 * PI)));
  float p = progress;
  float cover = p <= 0.5 ? wedge(turn, p, arc) : 1.0 - wedge(fract(turn - p), 1.0 - p, arc);
  return mix(curA(), curB(), cover);
}
)";
};

// A shape opening from (or closing to) a centre, with an optional border.
struct Iris : MixesInPlace<Iris> {
  static constexpr auto kParams = Join(
      {
          Popup("Shape", 0, kIrisShapes, "Shape of the opening."),
          Point("Center", 0.5f, 0.5f, kCenterTip),
          Slider("Softness", 0.01f, 0.0f, 0.3f, kSoftnessTip),
          Checkbox("Close", false, "Close the shape over the outgoing picture instead of opening it."),
      },
      kBorderParams);
  static constexpr PresetSpec kPresets[] = {
      {"Circle", {}},
      {"Diamond", {{"Shape", 2}}},
      {"Star", {{"Shape", 4}}},
      {"Closing Circle", {{"Close", 1}}},
      {"Bordered Oval", {{"Shape", 1}, {"Border Width", 0.01f}}},
  };

  // Distance-like size of offset v (height units) in the shape's own measure.
  static float Gauge(Vec2 v, float shape, float aspect) {
    if (shape < 0.5f) return Length(v);
    if (shape < 1.5f) return Length(Vec2{v.x / aspect, v.y}) * Min(aspect, 1.0f);
    if (shape < 2.5f) return (Abs(v.x) + Abs(v.y)) * 0.70710678f;
    if (shape < 3.5f) return Max(Abs(v.x), Abs(v.y));
    const float r = Length(v);
    const float point = Abs(FractOf(TurnOf(v) * 5.0f) * 2.0f - 1.0f);
    return r / Mix(0.5f, 1.0f, point);
  }
  // The largest gauge over the picture: at a corner for the convex shapes,
  // bounded by twice the farthest corner for the star.
  static float Farthest(Vec2 centre, float shape, float aspect) {
    float farthest = 0.0f;
    for (int corner = 0; corner < 4; ++corner) {
      const Vec2 c{static_cast<float>(corner & 1), static_cast<float>(corner >> 1)};
      const Vec2 v = (c - centre) * Vec2{aspect, 1.0f};
      farthest = Max(farthest, shape < 3.5f ? Gauge(v, shape, aspect) : 2.0f * Length(v));
    }
    return farthest;
  }
  // A closing shape covers the outgoing picture: the two swap sides.
  struct Plan {
    Vec2 centre, stretch;
    float shape, aspect;
    float radius;   // of the incoming side, in gauge units
    float border;
    float perEdge;  // 1 / the width of the soft edge
    bool close;
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float shape = k.prm[SlotOf(kParams, "Shape")];
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const bool close = k.prm[SlotOf(kParams, "Close")] > 0.5f;
    const float border = k.prm[SlotOf(kParams, "Border Width")];
    const float p = close ? 1.0f - k.progress : k.progress;
    return {centre,     Vec2{k.aspect, 1.0f},
            shape,      k.aspect,
            Mix(-border - 0.5f * w, Farthest(centre, shape, k.aspect) + 0.5f * w, p),
            border,     1.0f / w,
            close};
  }
  // The offsets |x| (picture heights) from the centre, on a row `y` from it,
  // where the gauge lies in [g0, g1]: one interval for the convex shapes,
  // false for the star (whose points the row crosses anywhere).
  static bool GaugeBand(float shape, float aspect, float y, float g0, float g1, float* lo, float* hi) {
    const float ay = Abs(y);
    if (shape < 1.5f) {
      // The circle, and the oval as a circle stretched across by the aspect.
      const float across = shape < 0.5f ? 1.0f : aspect, scale = shape < 0.5f ? 1.0f : Min(aspect, 1.0f);
      const float r0 = g0 / scale, r1 = g1 / scale;
      *lo = r0 > ay ? across * std::sqrt(r0 * r0 - ay * ay) : 0.0f;
      *hi = r1 > ay ? across * std::sqrt(r1 * r1 - ay * ay) : -1.0f;
    } else if (shape < 2.5f) {
      *lo = Max(g0 * 1.41421356f - ay, 0.0f);
      *hi = g1 * 1.41421356f - ay;
    } else if (shape < 3.5f) {
      *lo = ay >= g0 ? 0.0f : g0;
      *hi = ay > g1 ? -1.0f : g1;
    } else {
      return false;
    }
    return true;
  }
  // The coverage changes only where the gauge is within half an edge width
  // of the radius or of the band's far side: on each row, an interval of
  // offsets either side of the centre.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    const float halfEdge = 0.5f / f.perEdge + kSpanSlack;
    float lo = 0.0f, hi = 0.0f;
    if (!GaugeBand(f.shape, f.aspect, v - f.centre.y, f.radius - halfEdge, f.radius + f.border + halfEdge, &lo, &hi)) {
      spans[0] = {0.0f, 1.0f};
      return 1;
    }
    if (hi < 0.0f) return 0;
    const float perAspect = 1.0f / f.aspect;
    spans[0] = {f.centre.x - hi * perAspect, f.centre.x - lo * perAspect};
    spans[1] = {f.centre.x + lo * perAspect, f.centre.x + hi * perAspect};
    return 2;
  }
  static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const float g = Gauge((uv - f.centre) * f.stretch, f.shape, f.aspect);
    const float inside = Soft((f.radius - g) * f.perEdge), withBorder = Soft((f.radius + f.border - g) * f.perEdge);
    return f.close ? Coverage{1.0f - withBorder, 1.0f - inside} : Coverage{inside, withBorder};
  }
  static Vec4 BandColor(const ShadeConstants& k) { return k.OpaqueColor(SlotOf(kParams, "Border Color")); }
  static constexpr const char* kGlsl = R"(
float gauge(vec2 v, float shape) {
  if (shape < 0.5) return length(v);
  if (shape < 1.5) return length(vec2(v.x / aspect, v.y)) * min(aspect, 1.0);
  if (shape < 2.5) return (abs(v.x) + abs(v.y)) * 0.70710678;
  if (shape < 3.5) return max(abs(v.x), abs(v.y));
  float r = length(v);
  float point = abs(fract(turnOf(v) * 5.0) * 2.0 - 1.0);
  return r / mix(0.5, 1.0, point);
}
float farthest(vec2 centre, float shape) {
  float result = 0.0;
  for (int corner = 0; corner < 4; ++corner) {
    vec2 c = vec2(mod(float(corner), 2.0), floor(float(corner) / 2.0));
    vec2 v = (c - centre) * vec2(aspect, 1.0);
    result = max(result, shape < 3.5 ? gauge(v, shape) : 2.0 * length(v));
  }
  return result;
}
vec4 transition(vec2 uv, vec2 px) {
  float shape = SHAPE;
  vec2 centre = CENTER;
  float w = max(SOFTNESS, 1.0 / size.y);
  bool close = CLOSE > 0.5;
  float border = BORDER_WIDTH;
  float p = close ? 1.0 - progress : progress;
  float radius = mix(-border - 0.5 * w, farthest(centre, shape) + 0.5 * w, p);
  float g = gauge((uv - centre) * vec2(aspect, 1.0), shape);
  vec4 a = curA();
  vec4 b = curB();
  vec4 borderColour = vec4(BORDER_COLOR, 1.0);
  return bordered(close ? b : a, borderColour, close ? a : b, edge(radius - g, w), edge(radius + border - g, w));
}
)";
};

// Squares of a checkerboard wipe in two waves, white squares first.
struct Checkerboard : MixesInPlace<Checkerboard> {
  static constexpr ParamSpec kParams[] = {
      Slider("Squares", 8.0f, 2.0f, 32.0f, "Number of squares across the picture."),
      Slider("Softness", 0.1f, 0.0f, 1.0f, "Width of the soft edge, as a share of a square."),
      Popup("Direction", 0, kAcrossDown, "The way each square is wiped."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Classic", {}},
      {"Fine", {{"Squares", 16.0f}}},
      {"Down", {{"Direction", 1}}},
  };

  // Each square is wiped along x (or y when `down`) in one of two waves.
  struct Plan {
    Vec2 count;     // squares across and down
    Vec2 perSize;   // 1 / the picture's size in pixels
    float down;     // 1 wiped downwards, 0 across
    float length;   // of a square along the wipe, in pixels
    float front[2];  // of each wave, in pixels from the start of its square
    float perEdge;  // 1 / the width of the soft edge
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float columns = Max(std::floor(k.prm[SlotOf(kParams, "Squares")] + 0.5f), 1.0f);
    const float rows = Max(std::floor(columns / k.aspect + 0.5f), 1.0f);
    const bool down = k.prm[SlotOf(kParams, "Direction")] > 0.5f;
    const float length = down ? k.size.y / rows : k.size.x / columns;
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * length, 1.0f);
    Plan f{Vec2{columns, rows}, Vec2{1.0f / k.size.x, 1.0f / k.size.y}, down ? 1.0f : 0.0f, length, {}, 1.0f / w};
    for (int wave = 0; wave < 2; ++wave) {
      const float phase = Clamp((k.progress - 0.4f * static_cast<float>(wave)) / 0.6f, 0.0f, 1.0f);
      f.front[wave] = Mix(-0.5f * w, length + 0.5f * w, phase);
    }
    return f;
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2, Vec2 px) {
    const Vec2 cell{CellOf(px.x, f.count.x, f.perSize.x), CellOf(px.y, f.count.y, f.perSize.y)};
    const float sum = cell.x + cell.y;
    const float wave = sum - 2.0f * FloorOf(sum * 0.5f);
    const float front = wave > 0.5f ? f.front[1] : f.front[0];
    const float position = Mix(px.x + 0.5f - cell.x * f.length, px.y + 0.5f - cell.y * f.length, f.down);
    return Plain(Soft((front - position) * f.perEdge));
  }
  // Along a row the coverage changes at the seams between squares and, when
  // the squares are wiped across, round each square's front.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    EdgeSpanList list(spans);
    const float row = CellOf(FloorOf(v / f.perSize.y), f.count.y, f.perSize.y);
    const float halfEdge = 0.5f / f.perEdge + 1.0f;  // pixels
    for (float column = 0.0f; column < f.count.x; column += 1.0f) {
      list.Add(column / f.count.x, column / f.count.x);
      const float front = FractOf((column + row) * 0.5f) > 0.25f ? f.front[1] : f.front[0];
      const float edge = column * f.length + front;  // where px + 0.5 meets the front
      if (f.down < 0.5f) list.Add((edge - halfEdge) * f.perSize.x, (edge + halfEdge) * f.perSize.x);
    }
    return list.Count();
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float columns = max(floor(SQUARES + 0.5), 1.0);
  float rows = max(floor(columns / aspect + 0.5), 1.0);
  vec2 cell = vec2(cellIndex(px.x, columns, size.x), cellIndex(px.y, rows, size.y));
  float wave = modPositive(cell.x + cell.y, 2.0);
  float phase = clamp((progress - 0.4 * wave) / 0.6, 0.0, 1.0);
  bool down = DIRECTION > 0.5;
  float len = down ? size.y / rows : size.x / columns;
  float position = down ? px.y + 0.5 - cell.y * len : px.x + 0.5 - cell.x * len;
  float w = max(SOFTNESS * len, 1.0);
  float front = mix(-0.5 * w, len + 0.5 * w, phase);
  return mix(curA(), curB(), edge(front - position, w));
}
)";
};

// Parallel slats at an angle, each wiping across its own width.
struct Blinds : MixesInPlace<Blinds> {
  static constexpr ParamSpec kParams[] = {
      Slider("Slats", 10.0f, 2.0f, 50.0f, "Number of slats."),
      Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction each slat is wiped: 0 moves right, 90 moves down."),
      Slider("Softness", 0.1f, 0.0f, 1.0f, "Width of the soft edge, as a share of a slat."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Vertical Blinds", {}},
      {"Horizontal Blinds", {{"Angle", 90.0f}}},
      {"Diagonal", {{"Slats", 16.0f}, {"Angle", 45.0f}}},
  };

  // Positions across the slats are in edge widths.
  struct Plan {
    Vec2 stretch;    // normalised units to picture-height units
    Vec2 direction;  // of the wipe, scaled to edge widths per picture height
    float reach;     // from the centre to the first slat, in edge widths
    float slat, perSlat;
    float front;     // of the wipe in every slat
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float slat = 2.0f * reach * k.size.y / Max(std::floor(k.prm[SlotOf(kParams, "Slats")] + 0.5f), 1.0f);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * slat, 1.0f);
    const float perEdge = 1.0f / w;
    return {Vec2{k.aspect, 1.0f}, direction * (k.size.y * perEdge), reach * k.size.y * perEdge, slat * perEdge,
            w / slat, Mix(-0.5f, slat * perEdge + 0.5f, k.progress)};
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const float position = Dot((uv - Vec2{0.5f, 0.5f}) * f.stretch, f.direction) + f.reach;
    const float local = position - FloorOf(position * f.perSlat) * f.slat;
    return Plain(Min(SoftInterval(local, 0.0f, f.front) + SoftInterval(local, f.slat, f.slat + f.front) +
                         SoftInterval(local, -f.slat, f.front - f.slat),
                     1.0f));
  }
  // Along a row the position grows linearly: the coverage changes only round
  // the start and the front of each slat.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    EdgeSpanList list(spans);
    const RowLine line{(v - 0.5f) * f.stretch.y * f.direction.y + f.reach, f.stretch.x * f.direction.x};
    const float half = 0.5f + kSpanSlack * Length(f.direction);
    const float edges[2] = {Min(f.front, 0.0f), Max(f.front, 0.0f)};
    AddPeriodicBands(&list, line, edges, 2, f.slat, half);
    return list.Count();
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float slat = 2.0 * reach * size.y / max(floor(SLATS + 0.5), 1.0);
  float position = (dot(v, direction) + reach) * size.y;
  float local = position - floor(position / slat) * slat;
  float w = max(SOFTNESS * slat, 1.0);
  float front = mix(-0.5 * w, slat + 0.5 * w, progress);
  float cover = intervalCoverage(local, 0.0, front, w) + intervalCoverage(local, slat, slat + front, w) +
                intervalCoverage(local, -slat, front - slat, w);
  return mix(curA(), curB(), min(cover, 1.0));
}
)";
};

// Blocks change over one by one in a random order.
struct RandomBlocks : MixesInPlace<RandomBlocks> {
  static constexpr ParamSpec kParams[] = {
      Slider("Columns", 16.0f, 2.0f, 64.0f, "Number of blocks across the picture."),
      Slider("Rows", 9.0f, 2.0f, 64.0f, "Number of blocks down the picture."),
      Slider("Seed", 0.0f, 0.0f, 100.0f, "Chooses another random order of the blocks."),
      Slider("Softness", 0.2f, 0.0f, 1.0f, "Share of the transition each block takes to fade over."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Blocks", {}},
      {"Fine Dissolve", {{"Columns", 64.0f}, {"Rows", 36.0f}}},
      {"Large Tiles", {{"Columns", 6.0f}, {"Rows", 4.0f}, {"Softness", 0.4f}}},
  };

  // The moment each block fades over, worked out once per render.
  struct Plan {
    Vec2 count;    // blocks across and down
    Vec2 perSize;  // 1 / the picture's size in pixels
    std::vector<float> cover;  // of each block, row by row
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float columns = Max(std::floor(k.prm[SlotOf(kParams, "Columns")] + 0.5f), 1.0f);
    const float rows = Max(std::floor(k.prm[SlotOf(kParams, "Rows")] + 0.5f), 1.0f);
    const float seed = std::floor(k.prm[SlotOf(kParams, "Seed")] + 0.5f);
    const float fade = Max(k.prm[SlotOf(kParams, "Softness")], 0.02f);
    Plan f{Vec2{columns, rows}, Vec2{1.0f / k.size.x, 1.0f / k.size.y}, {}};
    f.cover.resize(static_cast<std::size_t>(columns * rows));
    for (std::size_t i = 0; i < f.cover.size(); ++i) {
      const float column = static_cast<float>(i % static_cast<std::size_t>(columns));
      const float row = static_cast<float>(i / static_cast<std::size_t>(columns));
      const float start = CellHash(column, row, seed) * (1.0f - fade);
      f.cover[i] = Ramp(start, start + fade, k.progress);
    }
    return f;
  }
  static Coverage Cover(const Plan& f, Vec2, Vec2 px) {
    const float column = CellOf(px.x, f.count.x, f.perSize.x), row = CellOf(px.y, f.count.y, f.perSize.y);
    return Plain(f.cover[static_cast<std::size_t>(row * f.count.x + column)]);
  }
  // Along a row the coverage changes only at the seams between blocks.
  static int EdgeSpans(const Plan& f, float, RowSpan* spans) {
    EdgeSpanList list(spans);
    for (float column = 1.0f; column < f.count.x; column += 1.0f) list.Add(column / f.count.x, column / f.count.x);
    return list.Count();
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float columns = max(floor(COLUMNS + 0.5), 1.0);
  float rows = max(floor(ROWS + 0.5), 1.0);
  float order = hash3(cellIndex(px.x, columns, size.x), cellIndex(px.y, rows, size.y), floor(SEED + 0.5));
  float fade = max(SOFTNESS, 0.02);
  float start = order * (1.0 - fade);
  return mix(curA(), curB(), ramp(start, start + fade, progress));
}
)";
};

}  // namespace

const TransitionDefinition kLinearWipe = MakeDefinition<LinearWipe>();
const TransitionDefinition kClockWipe = MakeDefinition<ClockWipe>();
const TransitionDefinition kIris = MakeDefinition<Iris>();
const TransitionDefinition kCheckerboard = MakeDefinition<Checkerboard>();
const TransitionDefinition kBlinds = MakeDefinition<Blinds>();
const TransitionDefinition kRandomBlocks = MakeDefinition<RandomBlocks>();

}  // namespace Transitions
