// Shape wipes: the incoming picture is uncovered through a shape that grows,
// turns or winds across the frame. Edges are anti-aliased over at least one
// pixel, as in Wipes.cpp.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/ShapeWipes.h"

#include <cmath>

#include "Effects/Transitions/ShapeMath.h"
#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kTurnWays[] = {"Clockwise", "Counterclockwise"};
constexpr const char* kSpiralWays[] = {"Outward", "Inward"};

constexpr const char* kEdgeTip = "Width of the soft edge, as a share of the picture height.";

// A heart opening from a point, beating as it grows, with an optional border.
struct HeartWipe : MixesInPlace<HeartWipe> {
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
  struct Plan {
    Vec2 centre, stretch;
    float scale, inv;  // the heart's size, and its reciprocal
    float lead;        // how far the heart is held back: the border and an edge width at the start, none at the end
    float border, perEdge;
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const float p = k.progress;
    const float pulse = std::sin(2.0f * kPi * p);
    const float grow = p * (1.0f + 0.3f * k.prm[SlotOf(kParams, "Beat")] * pulse * pulse);
    Plan plan;
    plan.centre = k.Point(SlotOf(kParams, "Center"));
    plan.stretch = {k.aspect, 1.0f};
    plan.scale = Max((FarthestCorner(plan.centre, k.aspect) + w) / kInscribed * grow, 1e-6f);
    plan.inv = 1.0f / plan.scale;
    plan.border = k.prm[SlotOf(kParams, "Border Width")];
    plan.lead = (plan.border + w) * (1.0f - p);
    plan.perEdge = 1.0f / w;
    return plan;
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float d = f.scale * HeartDistance(Vec2{v.x * f.inv, 0.5f - v.y * f.inv}) + f.lead;
    return {Soft(-d * f.perEdge), Soft((f.border - d) * f.perEdge)};
  }
  static Vec4 BandColor(const ShadeConstants& k) { return k.OpaqueColor(SlotOf(kParams, "Border Color")); }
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
  return bordered(curA(), vec4(BORDER_COLOR, 1.0), curB(), soft(-d / w), soft((border - d) / w));
}
)";
};

// A band winding round a centre like a watch spring: the uncovered part
// grows along the spiral, from the centre out or from the corners in.
struct SpiralWipe : MixesInPlace<SpiralWipe> {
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
  struct Plan {
    Vec2 centre, stretch;
    float perPitch, pitchInEdges, w, turnInEdges;  // turnInEdges: 2 pi / w
    float ring, fraction;                          // T's ring and its fraction of a turn
    float counter, inward;                         // 0 or 1
    float pieces;                                  // a row is cut into for its spans
  };
  static Plan Prepare(const ShadeConstants& k) {
    Plan plan;
    plan.centre = k.Point(SlotOf(kParams, "Center"));
    plan.stretch = {k.aspect, 1.0f};
    const float turns = Max(k.prm[SlotOf(kParams, "Turns")], 1.0f);
    const float pitch = FarthestCorner(plan.centre, k.aspect) / turns;
    plan.w = Min(Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y), 0.25f * pitch);
    plan.perPitch = 1.0f / pitch;
    plan.pitchInEdges = pitch / plan.w;
    plan.turnInEdges = 2.0f * kPi / plan.w;
    plan.counter = k.prm[SlotOf(kParams, "Rotation")] < 0.5f ? 0.0f : 1.0f;
    plan.inward = k.prm[SlotOf(kParams, "Direction")] > 0.5f ? 1.0f : 0.0f;
    const float t = Mix(-1.25f, turns + 0.25f, Mix(k.progress, 1.0f - k.progress, plan.inward));
    plan.ring = FloorOf(t);
    plan.fraction = t - plan.ring;
    plan.pieces = PiecesAcross(k.size.x);
    return plan;
  }
  // The spiral's sides and the hand are curves. Along a row, the distance and
  // the turn of a piece's pixels stay within bounds of its middle's: a piece
  // whose bounds keep it inside the uncovered rings (or before the hand on
  // its ring), or outside them (or past the hand), is wholly one input. A
  // piece across the turn where the angle starts again is not known.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    const RowPieces row(f.centre, f.stretch.x, v, f.pieces);
    float kinds[kMaxPieces];
    const float edge = 0.5f / f.pitchInEdges + 1e-3f;  // half a soft edge across the rings
    for (int i = 0; i < static_cast<int>(f.pieces); ++i) {
      const Vec2 m = row.Middle(static_cast<float>(i));
      const float r = Length(m), nearest = row.Nearest(r);
      const float turn = TurnOf(m), drift = row.Turning(nearest) + 1e-3f;
      const float a = Mix(turn, FractOf(-turn), f.counter);
      const float aLow = a - drift, aHigh = a + drift;
      const float rhoLow = nearest * f.perPitch - aHigh, rhoHigh = (r + row.halfLength) * f.perPitch - aLow;
      const float handScale = f.turnInEdges * Max(nearest, f.w);
      const bool handPassed = (f.fraction - aHigh) * handScale >= 0.501f;
      const bool handShort = (f.fraction - aLow) * handScale <= -0.501f;
      const bool covered = rhoHigh <= f.ring - edge || (rhoHigh <= f.ring + 1.0f - edge && handPassed);
      const bool clear = rhoLow >= f.ring + edge && (rhoLow >= f.ring + 1.0f + edge || handShort);
      const bool known = aLow >= 0.0f && aHigh < 1.0f && (covered || clear);
      kinds[i] = known ? Mix(covered ? 1.0f : 0.0f, covered ? 0.0f : 1.0f, f.inward) : 0.5f;
    }
    return PieceSpans(row, kinds, spans);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float r = Length(v);
    const float turn = TurnOf(v);
    const float a = Mix(turn, FractOf(-turn), f.counter);
    const float rho = r * f.perPitch - a;
    const float hand = Soft((f.fraction - a) * f.turnInEdges * Max(r, f.w));
    const float cover = Max(Soft((f.ring - rho) * f.pitchInEdges), Min(Soft((f.ring + 1.0f - rho) * f.pitchInEdges), hand));
    return Plain(Mix(cover, 1.0f - cover, f.inward));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 centre = CENTER;
  vec2 v = (uv - centre) * vec2(aspect, 1.0);
  float r = length(v);
  float turns = max(TURNS, 1.0);
  float pitch = farthestCorner(centre) / turns;
  float w = min(max(SOFTNESS, 1.0 / size.y), 0.25 * pitch);
  float turn = turnOf(v);
  float a = ROTATION < 0.5 ? turn : fract(-turn);
  bool inward = DIRECTION > 0.5;
  float t = mix(-1.25, turns + 0.25, inward ? 1.0 - progress : progress);
  float ring = floor(t);
  float rho = r / pitch - a;
  float hand = soft((t - ring - a) * 2.0 * PI * max(r, w) / w);
  float cover = max(soft((ring - rho) * pitch / w), min(soft((ring + 1.0 - rho) * pitch / w), hand));
  return mix(curA(), curB(), inward ? 1.0 - cover : cover);
}
)";
};

// A straight wipe whose edge is cut into teeth, with an optional border.
struct ZigZagWipe : MixesInPlace<ZigZagWipe> {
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

  struct Plan {
    Vec2 direction, across, stretch;
    float span, perPeriod, depth, front, border, perEdge;
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    Plan plan;
    plan.direction = {std::cos(angle), std::sin(angle)};
    plan.across = {-plan.direction.y, plan.direction.x};
    plan.stretch = {k.aspect, 1.0f};
    const float reach = 0.5f * (k.aspect * Abs(plan.direction.x) + Abs(plan.direction.y));
    plan.span = 0.5f * (k.aspect * Abs(plan.across.x) + Abs(plan.across.y));
    const float period = 2.0f * plan.span / Max(FloorOf(k.prm[SlotOf(kParams, "Teeth")] + 0.5f), 1.0f);
    plan.perPeriod = 1.0f / period;
    plan.depth = k.prm[SlotOf(kParams, "Depth")];
    // Distances along the travel shrink by g across the slanted sides of a tooth.
    const float slope = 2.0f * plan.depth / period;
    const float g = std::sqrt(1.0f + slope * slope);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    plan.border = k.prm[SlotOf(kParams, "Border Width")];
    plan.front = Mix(-reach - plan.border - 0.5f * w * g, reach + plan.depth + 0.5f * w * g, k.progress);
    plan.perEdge = 1.0f / (g * w);
    return plan;
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 v = (uv - Vec2{0.5f, 0.5f}) * f.stretch;
    const float tooth = Abs(FractOf((Dot(v, f.across) + f.span) * f.perPeriod) - 0.5f) * 2.0f;
    const float gap = f.front - f.depth * tooth - Dot(v, f.direction);
    return {Soft(gap * f.perEdge), Soft((gap + f.border) * f.perEdge)};
  }
  static Vec4 BandColor(const ShadeConstants& k) { return k.OpaqueColor(SlotOf(kParams, "Border Color")); }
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
  return bordered(curA(), vec4(BORDER_COLOR, 1.0), curB(), soft(gap / (g * w)), soft((gap + border) / (g * w)));
}
)";
};

// Several hands, evenly spaced round a centre, each sweeping its own sector
// at once.
struct MultiHandClock : MixesInPlace<MultiHandClock> {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Hands", 4.0f, 2.0f, 12.0f, "Number of hands, evenly spaced round the centre."),
      Angle("Start Angle", 0.0f, 0.0f, 360.0f, "Where the first hand starts, clockwise from twelve o'clock."),
      Popup("Direction", 0, kTurnWays, "The way the hands turn."),
      Slider("Softness", 0.01f, 0.0f, 0.3f, kEdgeTip),
  };
  static constexpr int kMaxHands = 12;  // the slider's top
  static constexpr PresetSpec kPresets[] = {
      {"Four Hands", {}},
      {"Two Hands", {{"Hands", 2.0f}}},
      {"Eight Hands", {{"Hands", 8.0f}, {"Start Angle", 22.5f}}},
      {"Counterclockwise", {{"Direction", 1}}},
  };

  struct Plan {
    Vec2 centre, stretch;
    float hands, start;  // start: the first hand's turn
    float arcInEdges;    // a sector's arc per unit of radius, in edge widths
    float counter;       // 0 or 1
    float progress;
    Vec2 rays[2 * kMaxHands];  // the directions of each sector's start and of its hand
    float disc;  // radius within which a sector's swept part is too narrow to cover a pixel fully
  };
  static Plan Prepare(const ShadeConstants& k) {
    Plan plan;
    plan.centre = k.Point(SlotOf(kParams, "Center"));
    plan.stretch = {k.aspect, 1.0f};
    plan.hands = Max(FloorOf(k.prm[SlotOf(kParams, "Hands")] + 0.5f), 1.0f);
    plan.start = k.prm[SlotOf(kParams, "Start Angle")] / (2.0f * kPi);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    plan.arcInEdges = 2.0f * kPi / (plan.hands * w);
    plan.counter = k.prm[SlotOf(kParams, "Direction")] < 0.5f ? 0.0f : 1.0f;
    plan.progress = k.progress;
    const float hand = Mix(plan.progress, 1.0f - plan.progress, plan.counter);
    for (int i = 0; i < 2 * kMaxHands; ++i) {
      const float sector = static_cast<float>(i / 2);
      plan.rays[i] = TurnDirection(plan.start + (sector + (i % 2 == 0 ? 0.0f : hand)) / plan.hands);
    }
    // The swept part of a sector [0, progress (arc + 1)) edge widths covers a
    // pixel fully once it is a width wide, and the sector once it is two.
    plan.disc = Max(1.0f / Max(plan.progress, 1e-3f) - 1.0f, 2.0f) / plan.arcInEdges;
    return plan;
  }
  // Away from the disc, the coverage changes only within an edge width (of
  // arc) of each sector's start and of its hand: here, of the lines through them.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    EdgeSpanList list(spans);
    const float y = v - f.centre.y, perAspect = 1.0f / f.stretch.x;
    const float halfEdge = 2.0f * kPi / (f.hands * f.arcInEdges) + kSpanSlack;
    if (f.hands > static_cast<float>(kMaxHands)) list.AddWholeRow();
    const int rays = 2 * static_cast<int>(Min(f.hands, static_cast<float>(kMaxHands)));
    for (int i = 0; i < rays; ++i) AddLineStrip(&list, f.centre, perAspect, f.rays[i], y, halfEdge);
    AddDisc(&list, f.centre, perAspect, y, f.disc + kSpanSlack);
    return list.Count();
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float local = FractOf((TurnOf(v) - f.start) * f.hands);
    // The sector's arc at this radius, and the pixel's place along it.
    const float arc = Length(v) * f.arcInEdges;
    const float along = Mix(local, 1.0f - local, f.counter) * arc;
    return Plain(SweptCoverage(along, Mix(-0.5f, arc + 0.5f, f.progress), arc));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 v = (uv - CENTER) * vec2(aspect, 1.0);
  float hands = max(floor(HANDS + 0.5), 1.0);
  float turn = turnOf(v) - START_ANGLE / (2.0 * PI);
  float local = fract(turn * hands);
  float w = max(SOFTNESS, 1.0 / size.y);
  float arc = 2.0 * PI * length(v) / (hands * w);
  float along = DIRECTION < 0.5 ? local * arc : (1.0 - local) * arc;
  return mix(curA(), curB(), sweptCoverage(along, mix(-0.5, arc + 0.5, progress), arc));
}
)";
};

// Slats of the incoming picture open from thin lines until they meet, one
// after another across the picture.
struct VenetianGaps : MixesInPlace<VenetianGaps> {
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

  // Half the opening of slat `index` of `slats`, in edge widths.
  static float Opening(const ShadeConstants& k, float index, float slats, float halfSlat) {
    const float order = Saturate((index + 0.5f) * (1.0f / slats));
    return Stagger(k.prm[SlotOf(kParams, "Spread")]).Phase(k.progress, order) * (halfSlat + 0.5f);
  }
  struct Plan {
    Vec2 direction, stretch;
    float reach, inEdges;  // inEdges: picture heights to edge widths
    float slat, perSlat, slats, perSlats, widest;  // lengths in edge widths; widest: a full half opening
    Stagger stagger;
    float progress;
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    const float reach = 0.5f * (k.aspect * Abs(direction.x) + Abs(direction.y));
    const float slats = Max(FloorOf(k.prm[SlotOf(kParams, "Slats")] + 0.5f), 1.0f);
    // Lengths in edge widths, which are at least a pixel.
    const float slatPixels = 2.0f * reach * k.size.y / slats;
    const float w = Max(k.prm[SlotOf(kParams, "Softness")] * slatPixels, 1.0f);
    const float slat = slatPixels / w;
    return {direction, {k.aspect, 1.0f}, reach, k.size.y / w, slat, 1.0f / slat, slats, 1.0f / slats,
            0.5f * slat + 0.5f, Stagger(k.prm[SlotOf(kParams, "Spread")]), k.progress};
  }
  // Half the opening of slat `index`.
  static float Opening(const Plan& f, float index) {
    return f.stagger.Phase(f.progress, Saturate((index + 0.5f) * f.perSlats)) * f.widest;
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 v = (uv - Vec2{0.5f, 0.5f}) * f.stretch;
    const float position = (Dot(v, f.direction) + f.reach) * f.inEdges;
    const float index = FloorOf(position * f.perSlat);
    const float local = position - (index + 0.5f) * f.slat;
    // The slat's own opening and those of its neighbours, which reach into it once they pass its edge.
    const float own = Opening(f, index), before = Opening(f, index - 1.0f), after = Opening(f, index + 1.0f);
    return Plain(Min(SoftInterval(local, -own, own) + SoftInterval(local + f.slat, -before, before) +
                         SoftInterval(local - f.slat, -after, after),
                     1.0f));
  }
  // Along a row the position grows linearly: the coverage changes only round
  // the seams between slats and the two edges of each slat's opening.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    EdgeSpanList list(spans);
    const RowLine line{((v - 0.5f) * f.stretch.y * f.direction.y + f.reach) * f.inEdges,
                       f.stretch.x * f.direction.x * f.inEdges};
    const float half = 0.5f + kSpanSlack * f.inEdges;
    const float first = FloorOf((line.Low() - half) * f.perSlat) - 1.0f;
    const float last = FloorOf((line.High() + half) * f.perSlat) + 1.0f;
    if (3.0f * (last - first + 1.0f) > static_cast<float>(kMaxEdgeSpans)) {
      list.AddWholeRow();
      return list.Count();
    }
    // Slat by slat in order along the row, which keeps sorting the spans cheap.
    const bool forward = line.slope > 0.0f;
    for (float step = 0.0f; step <= last - first; step += 1.0f) {
      const float index = forward ? first + step : last - step;
      const float centre = (index + 0.5f) * f.slat, own = Opening(f, index);
      const float edges[3] = {index * f.slat, centre - own, centre + own};
      for (int j = 0; j < 3; ++j) AddBand(&list, line, edges[forward ? j : 2 - j], half);
    }
    return list.Count();
  }
  static constexpr const char* kGlsl = R"(
float opening(float index, float slats, float halfSlat) {
  float order = clamp((index + 0.5) / slats, 0.0, 1.0);
  return staggered(progress, order, SPREAD) * (halfSlat + 0.5);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = vec2(cos(ANGLE), sin(ANGLE));
  vec2 v = (uv - vec2(0.5)) * vec2(aspect, 1.0);
  float reach = 0.5 * (aspect * abs(direction.x) + abs(direction.y));
  float slats = max(floor(SLATS + 0.5), 1.0);
  float slatPixels = 2.0 * reach * size.y / slats;
  float w = max(SOFTNESS * slatPixels, 1.0);
  float slat = slatPixels / w;
  float position = (dot(v, direction) + reach) * size.y / w;
  float index = floor(position / slat);
  float local = position - (index + 0.5) * slat;
  float own = opening(index, slats, 0.5 * slat);
  float before = opening(index - 1.0, slats, 0.5 * slat);
  float after = opening(index + 1.0, slats, 0.5 * slat);
  float cover = softInterval(local, -own, own) + softInterval(local + slat, -before, before) +
                softInterval(local - slat, -after, after);
  return mix(curA(), curB(), min(cover, 1.0));
}
)";
};

// The outgoing picture is cut into blades, straight or curved, that narrow
// while the pattern spins round a centre, opening the incoming picture
// between them like a fan.
struct Pinwheel : MixesInPlace<Pinwheel> {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Blades", 6.0f, 2.0f, 16.0f, "Number of blades the outgoing picture is cut into."),
      Angle("Spin", 120.0f, -720.0f, 720.0f, "How far the blades turn while they narrow; negative turns the other way."),
      Slider("Twist", 0.6f, -3.0f, 3.0f, "How much the blades curve, in turns per picture height along a blade; 0 for straight."),
      Slider("Softness", 0.005f, 0.0f, 0.3f, kEdgeTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Pinwheel", {}},
      {"Radial Fan", {{"Twist", 0.0f}, {"Spin", 0.0f}, {"Blades", 8.0f}}},
      {"Whirl", {{"Blades", 10.0f}, {"Spin", 360.0f}, {"Twist", 1.5f}}},
      {"Backwards", {{"Spin", -120.0f}, {"Twist", -0.6f}}},
  };

  struct Plan {
    Vec2 centre, stretch;
    float blades, twist, spin;  // spin in turns
    float perBladeEdge;         // 1 / (blades x edge width)
    float progress;
    float pieces;  // a row is cut into for its spans
  };
  static Plan Prepare(const ShadeConstants& k) {
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    const float blades = Max(FloorOf(k.prm[SlotOf(kParams, "Blades")] + 0.5f), 1.0f);
    return {k.Point(SlotOf(kParams, "Center")),
            {k.aspect, 1.0f},
            blades,
            k.prm[SlotOf(kParams, "Twist")],
            k.prm[SlotOf(kParams, "Spin")] * Ease(k.progress, 3.0f) / (2.0f * kPi),
            1.0f / (blades * w),
            k.progress,
            PiecesAcross(k.size.x)};
  }
  // The sides of the blades are curves. Along a row, the phase of a piece's
  // pixels round the blades stays within a bound of its middle's, and so
  // does the blades' period: a piece whose phases all lie clear of both
  // sides of a blade (and of its soft edges) is wholly one input.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    const RowPieces row(f.centre, f.stretch.x, v, f.pieces);
    float kinds[kMaxPieces];
    const float blade = 0.5f * (1.0f - f.progress);  // half a blade's share of the period, but for the edges
    for (int i = 0; i < static_cast<int>(f.pieces); ++i) {
      const Vec2 m = row.Middle(static_cast<float>(i));
      const float r = Length(m), nearest = row.Nearest(r);
      const float drift = f.blades * (row.Turning(nearest) + Abs(f.twist) * row.halfLength) + 2e-3f;
      const float fromMiddle = Abs(FractOf((TurnOf(m) - f.spin + f.twist * r) * f.blades) - 0.5f);
      // The narrowest period of the piece, and the blade's half width and soft edge over it.
      const float circle = 2.0f * kPi * nearest;
      const float period = circle * f.perBladeEdge / std::sqrt(1.0f + circle * f.twist * circle * f.twist);
      const bool incoming = fromMiddle - drift >= blade + (blade + 0.5f) / period;
      const bool outgoing = fromMiddle + drift <= blade - 0.5f * f.progress / period &&
                            (1.0f - f.progress) * (period + 1.0f) >= 1.0f;
      kinds[i] = incoming ? 1.0f : (outgoing ? 0.0f : 0.5f);
    }
    return PieceSpans(row, kinds, spans);
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const Vec2 v = (uv - f.centre) * f.stretch;
    const float r = Length(v);
    const float local = FractOf((TurnOf(v) - f.spin + f.twist * r) * f.blades);
    // One blade and the gap after it, measured across the blade at this radius, in edge widths.
    const float circle = 2.0f * kPi * r;
    const float period = circle * f.perBladeEdge / std::sqrt(1.0f + circle * f.twist * circle * f.twist);
    const float half = (1.0f - f.progress) * (0.5f * period + 0.5f);
    return Plain(1.0f - PeriodicCoverage(local * period, 0.5f * period - half, 0.5f * period + half, period));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 v = (uv - CENTER) * vec2(aspect, 1.0);
  float p = progress;
  float r = length(v);
  float blades = max(floor(BLADES + 0.5), 1.0);
  float twist = TWIST;
  float spin = SPIN * ease(p, 3.0) / (2.0 * PI);
  float local = fract((turnOf(v) - spin + twist * r) * blades);
  float circle = 2.0 * PI * r;
  float w = max(SOFTNESS, 1.0 / size.y);
  float period = circle / (blades * w * sqrt(1.0 + circle * twist * circle * twist));
  float halfWidth = (1.0 - p) * (0.5 * period + 0.5);
  float cover = periodicCoverage(local * period, 0.5 * period - halfWidth, 0.5 * period + halfWidth, period);
  return mix(curA(), curB(), 1.0 - cover);
}
)";
};

// A six-armed crystal of the incoming picture grows from a point: thin arms
// with side branches first, which then thicken until they fill the frame,
// turning as they grow, with an optional frosty rim.
struct Snowflake : MixesInPlace<Snowflake> {
  static constexpr auto kParams = Join(
      {
          Point("Center", 0.5f, 0.5f, kCenterTip),
          Slider("Branches", 2.0f, 0.0f, 4.0f, "Number of side branches on each arm."),
          Angle("Spin", 60.0f, -360.0f, 360.0f, "How far the crystal turns while it grows; negative turns the other way."),
          Slider("Softness", 0.004f, 0.0f, 0.1f, kEdgeTip),
      },
      kBorderParams);
  static constexpr PresetSpec kPresets[] = {
      {"Snowflake", {}},
      {"Frosted", {{"Border Width", 0.01f}, {"Border Color", 0.85f, 0.93f, 1.0f}}},
      {"Plain Star", {{"Branches", 0.0f}, {"Spin", 0.0f}}},
      {"Fern", {{"Branches", 4.0f}, {"Spin", -90.0f}}},
  };

  // Distance from p to the segment from a along the unit direction d, `length` long.
  static float SegmentDistance(Vec2 p, Vec2 a, Vec2 d, float length) {
    const Vec2 pa = p - a;
    return Length(pa - d * Min(Max(Dot(pa, d), 0.0f), length));
  }
  struct Plan {
    Vec2 centre, stretch;
    float cosine, sine;        // of the crystal's turn
    float arm, branchStep;     // branchStep: the distance between branches along an arm
    float unused[4];           // 0 for the branches there are, a great distance for the others
    float thickness, border, perEdge;
    float pieces;  // a row is cut into for its spans
  };
  static Plan Prepare(const ShadeConstants& k) {
    Plan plan;
    plan.centre = k.Point(SlotOf(kParams, "Center"));
    plan.stretch = {k.aspect, 1.0f};
    const float p = k.progress;
    const float turn = k.prm[SlotOf(kParams, "Spin")] * p;
    plan.cosine = std::cos(turn);
    plan.sine = std::sin(turn);
    // The arms reach the farthest corner by two thirds of the way, and thicken until they cover it.
    const float farthest = FarthestCorner(plan.centre, k.aspect);
    const float w = Max(k.prm[SlotOf(kParams, "Softness")], 1.0f / k.size.y);
    plan.border = k.prm[SlotOf(kParams, "Border Width")];
    plan.arm = farthest * Min(1.5f * p, 1.0f);
    plan.thickness = Mix(-plan.border - w, farthest + w, p * p * p);
    const float branches = FloorOf(k.prm[SlotOf(kParams, "Branches")] + 0.5f);
    plan.branchStep = plan.arm / (branches + 1.0f);
    for (int i = 0; i < 4; ++i) plan.unused[i] = static_cast<float>(i + 1) > branches ? 1e9f : 0.0f;
    plan.perEdge = 1.0f / w;
    plan.pieces = PiecesAcross(k.size.x);
    return plan;
  }
  // The distance from offset v (picture heights from the centre) to the crystal's skeleton.
  [[gnu::always_inline]] static float Distance(const Plan& f, Vec2 v) {
    Vec2 q{Abs(f.cosine * v.x - f.sine * v.y), Abs(f.sine * v.x + f.cosine * v.y)};
    // Fold into the wedge between an arm (the y axis) and the mirror line at
    // 60 degrees; every other part of the crystal is a mirror image of it.
    const Vec2 mirror{-0.8660254f, 0.5f};
    q = q - mirror * (2.0f * Min(Dot(mirror, q), 0.0f));
    float d = Length(Vec2{q.x, q.y - Min(Max(q.y, 0.0f), f.arm)});
    // Side branches leave the arm at 60 degrees and end on the mirror line, where they meet their images.
    for (int i = 0; i < 4; ++i) {
      const float start = f.branchStep * static_cast<float>(i + 1);
      const float length = Min(0.45f * (f.arm - start), start);
      d = Min(d, SegmentDistance(q, Vec2{0.0f, start}, Vec2{0.8660254f, 0.5f}, length) + f.unused[i]);
    }
    return d;
  }
  [[gnu::always_inline]] static Coverage Cover(const Plan& f, Vec2 uv, Vec2) {
    const float d = Distance(f, (uv - f.centre) * f.stretch);
    return {Soft((f.thickness - d) * f.perEdge), Soft((f.thickness + f.border - d) * f.perEdge)};
  }
  // The distance to the skeleton changes by no more than a pixel moves: a
  // piece of a row whose middle lies far enough inside the crystal and its
  // rim, or outside both, is wholly one input.
  static int EdgeSpans(const Plan& f, float v, RowSpan* spans) {
    const RowPieces row(f.centre, f.stretch.x, v, f.pieces);
    float kinds[kMaxPieces];
    const float edge = 0.5f / f.perEdge + 2e-4f;  // half a soft edge and some rounding, picture heights
    const float inner = Min(f.thickness, f.thickness + f.border), outer = Max(f.thickness, f.thickness + f.border);
    for (int i = 0; i < static_cast<int>(f.pieces); ++i) {
      const float d = Distance(f, row.Middle(static_cast<float>(i)));
      kinds[i] = d + row.halfLength <= inner - edge ? 1.0f : (d - row.halfLength >= outer + edge ? 0.0f : 0.5f);
    }
    return PieceSpans(row, kinds, spans);
  }
  static Vec4 BandColor(const ShadeConstants& k) { return k.OpaqueColor(SlotOf(kParams, "Border Color")); }
  static constexpr const char* kGlsl = R"(
float segmentDistance(vec2 p, vec2 a, vec2 d, float len) {
  vec2 pa = p - a;
  return length(pa - d * clamp(dot(pa, d), 0.0, len));
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 centre = CENTER;
  float p = progress;
  vec2 q = rotate2((uv - centre) * vec2(aspect, 1.0), SPIN * p);
  q = abs(q);
  vec2 mirror = vec2(-0.8660254, 0.5);
  q = q - mirror * (2.0 * min(dot(mirror, q), 0.0));
  float farthest = farthestCorner(centre);
  float w = max(SOFTNESS, 1.0 / size.y);
  float border = BORDER_WIDTH;
  float arm = farthest * min(1.5 * p, 1.0);
  float thickness = mix(-border - w, farthest + w, p * p * p);
  float d = length(vec2(q.x, q.y - clamp(q.y, 0.0, arm)));
  float branches = floor(BRANCHES + 0.5);
  for (int i = 1; i <= 4; ++i) {
    if (float(i) > branches) break;
    float start = arm * float(i) / (branches + 1.0);
    d = min(d, segmentDistance(q, vec2(0.0, start), vec2(0.8660254, 0.5), min(0.45 * (arm - start), start)));
  }
  return bordered(curA(), vec4(BORDER_COLOR, 1.0), curB(), soft((thickness - d) / w), soft((thickness + border - d) / w));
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
const TransitionDefinition kSnowflake = MakeDefinition<Snowflake>();

}  // namespace Transitions
