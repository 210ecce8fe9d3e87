// Wipes: a moving boundary separates the outgoing picture from the incoming
// one. Every boundary is anti-aliased over at least one pixel, which is also
// what keeps the CPU and the GPU results equal along it.
#include <cmath>

#include "Effects/Transitions/TransitionFunctions.h"

namespace Transitions {
namespace {

// The outgoing picture, a border band and the incoming picture, from the
// coverages of the incoming side with and without the band.
inline Vec4 Bordered(Vec4 outgoing, Vec4 border, Vec4 incoming, float coverIncoming, float coverWithBorder) {
  return outgoing * (1.0f - coverWithBorder) + border * (coverWithBorder - coverIncoming) + incoming * coverIncoming;
}

// A straight edge at an angle, with an optional coloured border.
// prm: 0 angle (radians, 0 moves right, clockwise), 1 softness, 2 border width, 3-5 border colour.
struct LinearWipe {
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 direction{std::cos(k.prm[0]), std::sin(k.prm[0])};
    const Vec2 v = (uv - Vec2{0.5f, 0.5f}) * Vec2{k.aspect, 1.0f};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float w = Max(k.prm[1], 1.0f / k.size.y);
    const float border = k.prm[2];
    const float front = Mix(-reach - border - 0.5f * w, reach + 0.5f * w, k.progress);
    const float along = Dot(v, direction);
    const Vec4 borderColour{k.prm[3], k.prm[4], k.prm[5], 1.0f};
    return Bordered(s.A(), borderColour, s.B(), Edge(front - along, w), Edge(front + border - along, w));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(prm[0]), sin(prm[0]));
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float w = max(prm[1], 1.0 / size.y);
  float border = prm[2];
  float front = mix(-reach - border - 0.5 * w, reach + 0.5 * w, progress);
  float along = dot(v, direction);
  vec4 borderColour = vec4(prm[3], prm[4], prm[5], 1.0);
  return bordered(curA(), borderColour, curB(), edge(front - along, w), edge(front + border - along, w));
}
)";
};

// A hand sweeping round a centre. prm: 0-1 centre, 2 start angle (radians
// from 12 o'clock), 3 direction (0 clockwise, 1 counterclockwise), 4 softness.
struct ClockWipe {
  // Coverage of the angular interval [0, width) (fractions of a turn) at
  // position `turn`, where one turn is `arc` long and edges are `w` wide.
  static float Wedge(float turn, float width, float arc, float w) {
    const float inside = turn < width ? Min(turn, width - turn) : -Min(turn - width, 1.0f - turn);
    return Min(Edge(inside * arc, w), width * arc / w);
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 v = (uv - Vec2{k.prm[0], k.prm[1]}) * Vec2{k.aspect, 1.0f};
    const float arc = 2.0f * kPi * Length(v);
    const float w = Max(k.prm[4], 1.0f / k.size.y);
    const float sweep = (ClockAngle(v) - k.prm[2]) / (2.0f * kPi);
    const float turn = Fract(k.prm[3] < 0.5f ? sweep : -sweep);
    const float p = k.progress;
    const float cover = p <= 0.5f ? Wedge(turn, p, arc, w) : 1.0f - Wedge(Fract(turn - p), 1.0f - p, arc, w);
    return Mix(s.A(), s.B(), cover);
  }
  static constexpr const char* kGlsl = R"(
float wedge(float turn, float width, float arc, float w) {
  float inside = turn < width ? min(turn, width - turn) : -min(turn - width, 1.0 - turn);
  return min(edge(inside * arc, w), width * arc / w);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 v = (uv - vec2(prm[0], prm[1])) * vec2(aspect, 1.0);
  float arc = 2.0 * PI * length(v);
  float w = max(prm[4], 1.0 / size.y);
  float sweep = (clockAngle(v) - prm[2]) / (2.0 * PI);
  float turn = fract(prm[3] < 0.5 ? sweep : -sweep);
  float p = progress;
  float cover = p <= 0.5 ? wedge(turn, p, arc, w) : 1.0 - wedge(fract(turn - p), 1.0 - p, arc, w);
  return mix(curA(), curB(), cover);
}
)";
};

// A shape opening from (or closing to) a centre, with an optional border.
// prm: 0 shape (circle, oval, diamond, square, star), 1-2 centre, 3 softness,
// 4 close, 5 border width, 6-8 border colour.
struct Iris {
  // Distance-like size of offset v (height units) in the shape's own measure.
  static float Gauge(Vec2 v, float shape, float aspect) {
    if (shape < 0.5f) return Length(v);
    if (shape < 1.5f) return Length(Vec2{v.x / aspect, v.y}) * Min(aspect, 1.0f);
    if (shape < 2.5f) return (Abs(v.x) + Abs(v.y)) * 0.70710678f;
    if (shape < 3.5f) return Max(Abs(v.x), Abs(v.y));
    const float r = Length(v);
    const float point = Abs(Fract(ClockAngle(v) * 5.0f / (2.0f * kPi)) * 2.0f - 1.0f);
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
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float shape = k.prm[0];
    const Vec2 centre{k.prm[1], k.prm[2]};
    const float w = Max(k.prm[3], 1.0f / k.size.y);
    const bool close = k.prm[4] > 0.5f;
    const float border = k.prm[5];
    const float p = close ? 1.0f - k.progress : k.progress;
    const float radius = Mix(-border - 0.5f * w, Farthest(centre, shape, k.aspect) + 0.5f * w, p);
    const float g = Gauge((uv - centre) * Vec2{k.aspect, 1.0f}, shape, k.aspect);
    const Vec4 a = s.A(), b = s.B();
    const Vec4 borderColour{k.prm[6], k.prm[7], k.prm[8], 1.0f};
    return Bordered(close ? b : a, borderColour, close ? a : b, Edge(radius - g, w), Edge(radius + border - g, w));
  }
  static constexpr const char* kGlsl = R"(
float gauge(vec2 v, float shape) {
  if (shape < 0.5) return length(v);
  if (shape < 1.5) return length(vec2(v.x / aspect, v.y)) * min(aspect, 1.0);
  if (shape < 2.5) return (abs(v.x) + abs(v.y)) * 0.70710678;
  if (shape < 3.5) return max(abs(v.x), abs(v.y));
  float r = length(v);
  float point = abs(fract(clockAngle(v) * 5.0 / (2.0 * PI)) * 2.0 - 1.0);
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
  float shape = prm[0];
  vec2 centre = vec2(prm[1], prm[2]);
  float w = max(prm[3], 1.0 / size.y);
  bool close = prm[4] > 0.5;
  float border = prm[5];
  float p = close ? 1.0 - progress : progress;
  float radius = mix(-border - 0.5 * w, farthest(centre, shape) + 0.5 * w, p);
  float g = gauge((uv - centre) * vec2(aspect, 1.0), shape);
  vec4 a = curA();
  vec4 b = curB();
  vec4 borderColour = vec4(prm[6], prm[7], prm[8], 1.0);
  return bordered(close ? b : a, borderColour, close ? a : b, edge(radius - g, w), edge(radius + border - g, w));
}
)";
};

// Squares of a checkerboard wipe in two waves, white squares first.
// prm: 0 squares across, 1 softness (fraction of a square), 2 direction (0 across, 1 down).
struct Checkerboard {
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2 px, const auto& s) {
    const float columns = Max(std::floor(k.prm[0] + 0.5f), 1.0f);
    const float rows = Max(std::floor(columns / k.aspect + 0.5f), 1.0f);
    const Vec2 cell{CellIndex(px.x, columns, k.size.x), CellIndex(px.y, rows, k.size.y)};
    const float wave = ModPositive(cell.x + cell.y, 2.0f);
    const float phase = Clamp((k.progress - 0.4f * wave) / 0.6f, 0.0f, 1.0f);
    const bool down = k.prm[2] > 0.5f;
    const float length = down ? k.size.y / rows : k.size.x / columns;
    const float position = down ? px.y + 0.5f - cell.y * length : px.x + 0.5f - cell.x * length;
    const float w = Max(k.prm[1] * length, 1.0f);
    const float front = Mix(-0.5f * w, length + 0.5f * w, phase);
    return Mix(s.A(), s.B(), Edge(front - position, w));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float columns = max(floor(prm[0] + 0.5), 1.0);
  float rows = max(floor(columns / aspect + 0.5), 1.0);
  vec2 cell = vec2(cellIndex(px.x, columns, size.x), cellIndex(px.y, rows, size.y));
  float wave = modPositive(cell.x + cell.y, 2.0);
  float phase = clamp((progress - 0.4 * wave) / 0.6, 0.0, 1.0);
  bool down = prm[2] > 0.5;
  float len = down ? size.y / rows : size.x / columns;
  float position = down ? px.y + 0.5 - cell.y * len : px.x + 0.5 - cell.x * len;
  float w = max(prm[1] * len, 1.0);
  float front = mix(-0.5 * w, len + 0.5 * w, phase);
  return mix(curA(), curB(), edge(front - position, w));
}
)";
};

// Parallel slats at an angle, each wiping across its own width.
// prm: 0 slats, 1 angle (radians), 2 softness (fraction of a slat).
struct Blinds {
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 direction{std::cos(k.prm[1]), std::sin(k.prm[1])};
    const Vec2 v = (uv - Vec2{0.5f, 0.5f}) * Vec2{k.aspect, 1.0f};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float slat = 2.0f * reach * k.size.y / Max(std::floor(k.prm[0] + 0.5f), 1.0f);
    const float position = (Dot(v, direction) + reach) * k.size.y;
    const float local = position - std::floor(position / slat) * slat;
    const float w = Max(k.prm[2] * slat, 1.0f);
    const float front = Mix(-0.5f * w, slat + 0.5f * w, k.progress);
    const float cover = IntervalCoverage(local, 0.0f, front, w) + IntervalCoverage(local, slat, slat + front, w) +
                        IntervalCoverage(local, -slat, front - slat, w);
    return Mix(s.A(), s.B(), Min(cover, 1.0f));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(prm[1]), sin(prm[1]));
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float slat = 2.0 * reach * size.y / max(floor(prm[0] + 0.5), 1.0);
  float position = (dot(v, direction) + reach) * size.y;
  float local = position - floor(position / slat) * slat;
  float w = max(prm[2] * slat, 1.0);
  float front = mix(-0.5 * w, slat + 0.5 * w, progress);
  float cover = intervalCoverage(local, 0.0, front, w) + intervalCoverage(local, slat, slat + front, w) +
                intervalCoverage(local, -slat, front - slat, w);
  return mix(curA(), curB(), min(cover, 1.0));
}
)";
};

// Blocks change over one by one in a random order.
// prm: 0 columns, 1 rows, 2 seed, 3 softness (share of the transition one block takes).
struct RandomBlocks {
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2 px, const auto& s) {
    const float columns = Max(std::floor(k.prm[0] + 0.5f), 1.0f);
    const float rows = Max(std::floor(k.prm[1] + 0.5f), 1.0f);
    const float order = Hash(CellIndex(px.x, columns, k.size.x), CellIndex(px.y, rows, k.size.y),
                             std::floor(k.prm[2] + 0.5f));
    const float fade = Max(k.prm[3], 0.02f);
    const float start = order * (1.0f - fade);
    return Mix(s.A(), s.B(), Ramp(start, start + fade, k.progress));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float columns = max(floor(prm[0] + 0.5), 1.0);
  float rows = max(floor(prm[1] + 0.5), 1.0);
  float order = hash3(cellIndex(px.x, columns, size.x), cellIndex(px.y, rows, size.y), floor(prm[2] + 0.5));
  float fade = max(prm[3], 0.02);
  float start = order * (1.0 - fade);
  return mix(curA(), curB(), ramp(start, start + fade, progress));
}
)";
};

}  // namespace

const TransitionCode kLinearWipeCode = MakeCode<LinearWipe>();
const TransitionCode kClockWipeCode = MakeCode<ClockWipe>();
const TransitionCode kIrisCode = MakeCode<Iris>();
const TransitionCode kCheckerboardCode = MakeCode<Checkerboard>();
const TransitionCode kBlindsCode = MakeCode<Blinds>();
const TransitionCode kRandomBlocksCode = MakeCode<RandomBlocks>();

}  // namespace Transitions
