// Shape wipes: the incoming picture is uncovered through a shape that grows,
// turns or winds across the frame. Edges are anti-aliased over at least one
// pixel, as in Wipes.cpp.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/ShapeWipes.h"

#include <cmath>

#include "Effects/Transitions/BorderParams.h"
#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kTurnWays[] = {"Clockwise", "Counterclockwise"};
constexpr const char* kSpiralWays[] = {"Outward", "Inward"};
constexpr const char* kHandSweeps[] = {"Clockwise", "Counterclockwise", "Fan Out"};

constexpr const char* kEdgeTip = "Width of the soft edge, as a share of the picture height.";

// A heart opening from a point, beating as it grows, with an optional border.
struct HeartWipe {
  static constexpr auto kParams = Join(
      {
          Point("Center", 0.5f, 0.5f, kCenterTip),
          Slider("Beat", 0.5f, 0.0f, 1.0f, "How strongly the heart beats as it grows; 0 grows it steadily."),
          Slider("Softness", 0.01f, 0.0f, 0.3f, kEdgeTip),
      },
      kBorderParams);
  static constexpr PresetSpec kPresets[] = {
      {"Heartbeat", {}},
      {"Steady Heart", {{"Beat", 0.0f}}},
      {"Red Border", {{"Border Width", 0.015f}, {"Border Color", 0.9f, 0.1f, 0.25f}}},
      {"Soft Heart", {{"Softness", 0.12f}, {"Beat", 1.0f}}},
  };

  // The heart of unit size is a square standing on its corner at the origin,
  // its centre at (0, 0.5), with a half disc on each upper side (y up). The
  // square alone holds a disc of radius 0.3536 round its centre, so a heart
  // scaled by s covers every point within 0.35 s of it.
  static constexpr float kInscribed = 0.35f;

  // Signed distance to the heart of unit size; negative inside.
  static float HeartDistance(Vec2 p) {
    const float x = Abs(p.x);
    const float u = Abs(x + p.y - 0.5f) * 0.70710678f - 0.35355339f;
    const float v = Abs(p.y - 0.5f - x) * 0.70710678f - 0.35355339f;
    const float square = Length(Vec2{Max(u, 0.0f), Max(v, 0.0f)}) + Min(Max(u, v), 0.0f);
    const float lobe = Length(Vec2{x - 0.25f, p.y - 0.75f}) - 0.35355339f;
    return Min(square, lobe);
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const float border = k.prm[SlotOf(kParams, "Border Width")];
    const float p = k.progress;
    const float pulse = std::sin(2.0f * kPi * p);
    const float grow = p * (1.0f + 0.3f * k.prm[SlotOf(kParams, "Beat")] * pulse * pulse);
    const float scale = Max((FarthestCorner(centre, k.aspect) + w) / kInscribed * grow, 1e-6f);
    const Vec2 v = (uv - centre) * Vec2{k.aspect, 1.0f};
    const float inv = 1.0f / scale;
    // Until the end the heart is held back by the border and one edge width,
    // so that it starts from nothing.
    const float d = scale * HeartDistance(Vec2{v.x * inv, 0.5f - v.y * inv}) + (border + w) * (1.0f - p);
    const Vec4 borderColour = k.OpaqueColor(SlotOf(kParams, "Border Color"));
    return Bordered(s.A(), borderColour, s.B(), Edge(-d, w), Edge(border - d, w));
  }
  static constexpr const char* kGlsl = R"(
float heartDistance(vec2 p) {
  float x = abs(p.x);
  float u = abs(x + p.y - 0.5) * 0.70710678 - 0.35355339;
  float v = abs(p.y - 0.5 - x) * 0.70710678 - 0.35355339;
  float square = length(vec2(max(u, 0.0), max(v, 0.0))) + min(max(u, v), 0.0);
  float lobe = length(vec2(x - 0.25, p.y - 0.75)) - 0.35355339;
  return min(square, lobe);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 centre = CENTER;
  float w = max(SOFTNESS, 1.0 / size.y);
  float border = BORDER_WIDTH;
  float p = progress;
  float pulse = sin(2.0 * PI * p);
  float grow = p * (1.0 + 0.3 * BEAT * pulse * pulse);
  float scale = max((farthestCorner(centre) + w) / 0.35 * grow, 1e-6);
  vec2 v = (uv - centre) * vec2(aspect, 1.0);
  float inv = 1.0 / scale;
  float d = scale * heartDistance(vec2(v.x * inv, 0.5 - v.y * inv)) + (border + w) * (1.0 - p);
  return bordered(curA(), vec4(BORDER_COLOR, 1.0), curB(), edge(-d, w), edge(border - d, w));
}
)";
};

// A band winding round a centre like a watch spring: the uncovered part
// grows along the spiral, from the centre out or from the corners in.
struct SpiralWipe {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Turns", 3.0f, 1.0f, 12.0f, "How many times the spiral winds round between the centre and the farthest corner."),
      Popup("Rotation", 0, kTurnWays, "The way the spiral turns."),
      Popup("Direction", 0, kSpiralWays, "Wind out from the centre, or in from the corners towards it."),
      Slider("Softness", 0.01f, 0.0f, 0.2f, kEdgeTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Outward", {}},
      {"Inward", {{"Direction", 1}}},
      {"Tight Spiral", {{"Turns", 7.0f}}},
      {"Counterclockwise", {{"Rotation", 1}}},
  };

  // A point at radius r and angle a (turns from the start, 0..1) lies on
  // ring floor(rho) of the spiral, rho = r / pitch - a, and comes at turn
  // t = ring + a along it. The uncovered part is t < T: every ring below T's,
  // and T's own up to its fraction. T runs from -1.25 (nothing, with a
  // quarter turn of margin) to turns + 0.25 (everything).
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    const Vec2 v = (uv - centre) * Vec2{k.aspect, 1.0f};
    const float r = Length(v);
    const float turns = Max(k.prm[SlotOf(kParams, "Turns")], 1.0f);
    const float pitch = FarthestCorner(centre, k.aspect) / turns;
    const float w = Min(Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y), 0.25f * pitch);
    const float sweep = ClockAngle(v) / (2.0f * kPi);
    const float a = Fract(k.prm[SlotOf(kParams, "Rotation")] < 0.5f ? sweep : -sweep);
    const bool inward = k.prm[SlotOf(kParams, "Direction")] > 0.5f;
    const float t = Mix(-1.25f, turns + 0.25f, inward ? 1.0f - k.progress : k.progress);
    const float ring = Floor(t);
    const float rho = r / pitch - a;
    const float hand = Edge((t - ring - a) * 2.0f * kPi * Max(r, w), w);
    const float cover = Max(Edge((ring - rho) * pitch, w), Min(Edge((ring + 1.0f - rho) * pitch, w), hand));
    return Mix(s.A(), s.B(), inward ? 1.0f - cover : cover);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 centre = CENTER;
  vec2 v = (uv - centre) * vec2(aspect, 1.0);
  float r = length(v);
  float turns = max(TURNS, 1.0);
  float pitch = farthestCorner(centre) / turns;
  float w = min(max(SOFTNESS, 1.0 / size.y), 0.25 * pitch);
  float sweep = clockAngle(v) / (2.0 * PI);
  float a = fract(ROTATION < 0.5 ? sweep : -sweep);
  bool inward = DIRECTION > 0.5;
  float t = mix(-1.25, turns + 0.25, inward ? 1.0 - progress : progress);
  float ring = floor(t);
  float rho = r / pitch - a;
  float hand = edge((t - ring - a) * 2.0 * PI * max(r, w), w);
  float cover = max(edge((ring - rho) * pitch, w), min(edge((ring + 1.0 - rho) * pitch, w), hand));
  return mix(curA(), curB(), inward ? 1.0 - cover : cover);
}
)";
};

// A straight wipe whose edge is cut into teeth, with an optional border.
struct ZigZagWipe {
  static constexpr auto kParams = Join(
      {
          Angle("Angle", 0.0f, 0.0f, 360.0f, "Direction the edge travels: 0 moves right, 90 moves down."),
          Slider("Teeth", 6.0f, 1.0f, 40.0f, "Number of teeth along the edge."),
          Slider("Depth", 0.12f, 0.0f, 0.5f, "Depth of the teeth, as a share of the picture height."),
          Slider("Softness", 0.005f, 0.0f, 0.2f, kEdgeTip),
      },
      kBorderParams);
  static constexpr PresetSpec kPresets[] = {
      {"Zig-Zag", {}},
      {"Saw Blade", {{"Teeth", 24.0f}, {"Depth", 0.05f}}},
      {"Top Down", {{"Angle", 90.0f}}},
      {"Deep Teeth", {{"Teeth", 3.0f}, {"Depth", 0.35f}}},
      {"White Border", {{"Border Width", 0.012f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const Vec2 across{-direction.y, direction.x};
    const Vec2 v = (uv - Vec2{0.5f, 0.5f}) * Vec2{k.aspect, 1.0f};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float span = 0.5f * (k.aspect * Abs(across.x) + Abs(across.y));
    const float period = 2.0f * span / Max(Floor(k.prm[SlotOf(kParams, "Teeth")] + 0.5f), 1.0f);
    const float depth = k.prm[SlotOf(kParams, "Depth")];
    // Distances along the travel shrink by g across the slanted sides of a tooth.
    const float slope = 2.0f * depth / period;
    const float g = std::sqrt(1.0f + slope * slope);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const float border = k.prm[SlotOf(kParams, "Border Width")];
    const float tooth = Abs(Fract((Dot(v, across) + span) / period) - 0.5f) * 2.0f;
    const float front = Mix(-reach - border - 0.5f * w * g, reach + depth + 0.5f * w * g, k.progress);
    const float gap = front - depth * tooth - Dot(v, direction);
    const Vec4 borderColour = k.OpaqueColor(SlotOf(kParams, "Border Color"));
    return Bordered(s.A(), borderColour, s.B(), Edge(gap / g, w), Edge((gap + border) / g, w));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  vec2 across = vec2(-direction.y, direction.x);
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float span = 0.5 * (aspect * abs(across.x) + abs(across.y));
  float period = 2.0 * span / max(floor(TEETH + 0.5), 1.0);
  float depth = DEPTH;
  float slope = 2.0 * depth / period;
  float g = sqrt(1.0 + slope * slope);
  float w = max(SOFTNESS, 1.0 / size.y);
  float border = BORDER_WIDTH;
  float tooth = abs(fract((dot(v, across) + span) / period) - 0.5) * 2.0;
  float front = mix(-reach - border - 0.5 * w * g, reach + depth + 0.5 * w * g, progress);
  float gap = front - depth * tooth - dot(v, direction);
  return bordered(curA(), vec4(BORDER_COLOR, 1.0), curB(), edge(gap / g, w), edge((gap + border) / g, w));
}
)";
};

// Several hands, evenly spaced round a centre, each uncovering its own
// sector at once: turning one way, or opening both ways like a fan.
struct MultiHandClock {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Hands", 4.0f, 2.0f, 12.0f, "Number of hands, evenly spaced round the centre."),
      Angle("Start Angle", 0.0f, 0.0f, 360.0f, "Where the first hand starts, clockwise from twelve o'clock."),
      Popup("Sweep", 0, kHandSweeps, "How each hand uncovers its sector: turning one way, or opening both ways."),
      Slider("Softness", 0.01f, 0.0f, 0.3f, kEdgeTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Four Hands", {}},
      {"Two Hands", {{"Hands", 2.0f}}},
      {"Fan of Eight", {{"Hands", 8.0f}, {"Sweep", 2}}},
      {"Counterclockwise", {{"Sweep", 1}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 v = (uv - k.Point(SlotOf(kParams, "Center"))) * Vec2{k.aspect, 1.0f};
    const float hands = Max(Floor(k.prm[SlotOf(kParams, "Hands")] + 0.5f), 1.0f);
    const float sweep = k.prm[SlotOf(kParams, "Sweep")];
    const float turn = (ClockAngle(v) - k.prm[SlotOf(kParams, "Start Angle")]) / (2.0f * kPi);
    float local = Fract(turn * hands);
    if (sweep > 0.5f && sweep < 1.5f) local = 1.0f - local;
    // The sector's arc at this radius, and the pixel's place along it.
    const float arc = 2.0f * kPi * Length(v) / hands;
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const float p = k.progress;
    const float half = p * (0.5f * arc + 0.5f * w);
    const float lo = sweep > 1.5f ? -half : -0.5f * w;
    const float hi = sweep > 1.5f ? half : Mix(-0.5f * w, arc + 0.5f * w, p);
    return Mix(s.A(), s.B(), PeriodicCoverage(local * arc, lo, hi, arc, w));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 v = (uv - CENTER) * vec2(aspect, 1.0);
  float hands = max(floor(HANDS + 0.5), 1.0);
  float sweep = SWEEP;
  float turn = (clockAngle(v) - START_ANGLE) / (2.0 * PI);
  float local = fract(turn * hands);
  if (sweep > 0.5 && sweep < 1.5) local = 1.0 - local;
  float arc = 2.0 * PI * length(v) / hands;
  float w = max(SOFTNESS, 1.0 / size.y);
  float p = progress;
  float halfWidth = p * (0.5 * arc + 0.5 * w);
  float lo = sweep > 1.5 ? -halfWidth : -0.5 * w;
  float hi = sweep > 1.5 ? halfWidth : mix(-0.5 * w, arc + 0.5 * w, p);
  return mix(curA(), curB(), periodicCoverage(local * arc, lo, hi, arc, w));
}
)";
};

// Slats of the incoming picture open from thin lines until they meet, one
// after another across the picture.
struct VenetianGaps {
  static constexpr ParamSpec kParams[] = {
      Slider("Slats", 12.0f, 2.0f, 50.0f, "Number of slats."),
      Angle("Angle", 90.0f, 0.0f, 360.0f, "Direction in which the slats follow one another: 90 goes from the top down."),
      Slider("Spread", 0.5f, 0.0f, 0.9f, "How much later the last slat starts opening than the first; 0 opens all at once."),
      Slider("Softness", 0.15f, 0.0f, 1.0f, "Width of the soft edge, as a share of a slat."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Venetian", {}},
      {"All at Once", {{"Spread", 0.0f}}},
      {"Vertical Slats", {{"Angle", 0.0f}}},
      {"Fine Cascade", {{"Slats", 30.0f}, {"Spread", 0.8f}}},
  };

  // Half the opening of slat `index` of `slats`, in pixels.
  static float Opening(const ShadeConstants& k, float index, float slats, float slat, float w) {
    const float order = Clamp((index + 0.5f) / slats, 0.0f, 1.0f);
    return Staggered(k.progress, order, k.prm[SlotOf(kParams, "Spread")]) * (0.5f * slat + 0.5f * w);
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const Vec2 v = (uv - Vec2{0.5f, 0.5f}) * Vec2{k.aspect, 1.0f};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float slats = Max(Floor(k.prm[SlotOf(kParams, "Slats")] + 0.5f), 1.0f);
    const float slat = 2.0f * reach * k.size.y / slats;
    const float position = (Dot(v, direction) + reach) * k.size.y;
    const float index = Floor(position / slat);
    const float local = position - (index + 0.5f) * slat;
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * slat, 1.0f);
    // The slat's own opening and those of its neighbours, which reach into it once they pass its edge.
    const float own = Opening(k, index, slats, slat, w);
    const float before = Opening(k, index - 1.0f, slats, slat, w);
    const float after = Opening(k, index + 1.0f, slats, slat, w);
    const float cover = IntervalCoverage(local, -own, own, w) + IntervalCoverage(local + slat, -before, before, w) +
                        IntervalCoverage(local - slat, -after, after, w);
    return Mix(s.A(), s.B(), Min(cover, 1.0f));
  }
  static constexpr const char* kGlsl = R"(
float opening(float index, float slats, float slat, float w) {
  float order = clamp((index + 0.5) / slats, 0.0, 1.0);
  return staggered(progress, order, SPREAD) * (0.5 * slat + 0.5 * w);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float slats = max(floor(SLATS + 0.5), 1.0);
  float slat = 2.0 * reach * size.y / slats;
  float position = (dot(v, direction) + reach) * size.y;
  float index = floor(position / slat);
  float local = position - (index + 0.5) * slat;
  float w = max(SOFTNESS * slat, 1.0);
  float own = opening(index, slats, slat, w);
  float before = opening(index - 1.0, slats, slat, w);
  float after = opening(index + 1.0, slats, slat, w);
  float cover = intervalCoverage(local, -own, own, w) + intervalCoverage(local + slat, -before, before, w) +
                intervalCoverage(local - slat, -after, after, w);
  return mix(curA(), curB(), min(cover, 1.0));
}
)";
};

// The outgoing picture is cut into curved blades that spin round a centre
// while they narrow, uncovering the incoming picture between them.
struct Pinwheel {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Blades", 6.0f, 2.0f, 16.0f, "Number of blades the outgoing picture is cut into."),
      Angle("Spin", 120.0f, -720.0f, 720.0f, "How far the blades turn while they narrow; negative turns the other way."),
      Slider("Twist", 0.6f, -3.0f, 3.0f, "How much the blades curve, in turns per picture height along a blade."),
      Slider("Softness", 0.005f, 0.0f, 0.3f, kEdgeTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Pinwheel", {}},
      {"Straight Blades", {{"Twist", 0.0f}}},
      {"Whirl", {{"Blades", 10.0f}, {"Spin", 360.0f}, {"Twist", 1.5f}}},
      {"Backwards", {{"Spin", -120.0f}, {"Twist", -0.6f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    const Vec2 stretch{k.aspect, 1.0f};
    const float p = k.progress;
    const Vec2 turned = Rotate((uv - centre) * stretch, -k.prm[SlotOf(kParams, "Spin")] * Ease(p, 3.0f));
    const float r = Length(turned);
    const float blades = Max(Floor(k.prm[SlotOf(kParams, "Blades")] + 0.5f), 1.0f);
    const float twist = k.prm[SlotOf(kParams, "Twist")];
    const float local = Fract((ClockAngle(turned) / (2.0f * kPi) + twist * r) * blades);
    // One blade and the gap after it, measured across the blade at this radius.
    const float circle = 2.0f * kPi * r;
    const float period = circle / (blades * std::sqrt(1.0f + circle * twist * circle * twist));
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const float half = (1.0f - p) * (0.5f * period + 0.5f * w);
    float cover = PeriodicCoverage(local * period, 0.5f * period - half, 0.5f * period + half, period, w);
    if (cover <= 0.0f) return s.B();
    // The blades carry the outgoing picture round with them; outside it they are empty.
    const Vec2 q = centre + turned / stretch;
    const float inside = Min(Min(q.x, 1.0f - q.x) * k.size.x, Min(q.y, 1.0f - q.y) * k.size.y);
    cover = Min(cover, Edge(inside + 0.5f, 1.0f));
    return Mix(s.B(), s.A(q), cover);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 centre = CENTER;
  vec2 stretch = vec2(aspect, 1.0);
  float p = progress;
  vec2 turned = rotate2((uv - centre) * stretch, -SPIN * ease(p, 3.0));
  float r = length(turned);
  float blades = max(floor(BLADES + 0.5), 1.0);
  float twist = TWIST;
  float local = fract((clockAngle(turned) / (2.0 * PI) + twist * r) * blades);
  float circle = 2.0 * PI * r;
  float period = circle / (blades * sqrt(1.0 + circle * twist * circle * twist));
  float w = max(SOFTNESS, 1.0 / size.y);
  float halfWidth = (1.0 - p) * (0.5 * period + 0.5 * w);
  float cover = periodicCoverage(local * period, 0.5 * period - halfWidth, 0.5 * period + halfWidth, period, w);
  if (cover <= 0.0) return curB();
  vec2 q = centre + turned / stretch;
  float inside = min(min(q.x, 1.0 - q.x) * size.x, min(q.y, 1.0 - q.y) * size.y);
  cover = min(cover, edge(inside + 0.5, 1.0));
  return mix(curB(), sampleA(q), cover);
}
)";
};

}  // namespace

const TransitionDefinition kHeartWipe = MakeDefinition<HeartWipe>();
const TransitionDefinition kSpiralWipe = MakeDefinition<SpiralWipe>();
const TransitionDefinition kZigZagWipe = MakeDefinition<ZigZagWipe>();
const TransitionDefinition kMultiHandClock = MakeDefinition<MultiHandClock>();
const TransitionDefinition kVenetianGaps = MakeDefinition<VenetianGaps>();
const TransitionDefinition kPinwheel = MakeDefinition<Pinwheel>();

}  // namespace Transitions
