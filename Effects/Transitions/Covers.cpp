// Covers: one picture moves, squeezes or stretches across the frame while the
// other stays where it is or gives way to it.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Covers.h"

#include <cmath>

#include "Effects/Transitions/GlslText.h"
#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/Layers.h"
#include "Effects/Transitions/SharedParams.h"
#include "Effects/Transitions/Travel.h"

namespace Transitions {
namespace {

constexpr const char* kDirectionTip = "The way the pictures move.";

// The pixels from `from` to `to` along the motion `direction` (AlongMotion)
// and from across.x to across.y across it (in uv), in a frame `size` pixels
// large, grown by two pixels for the soft edges.
PixelBox AlongBox(Vec2 direction, float from, float to, Vec2 across, Vec2 size) {
  const Vec2 p = WithAlong(Vec2{across.x, across.x}, direction, from), q = WithAlong(Vec2{across.y, across.y}, direction, to);
  return PixelBox::OfUv(Vec2{Min(p.x, q.x), Min(p.y, q.y)}, Vec2{Max(p.x, q.x), Max(p.y, q.y)}, size, 2.0f);
}

// The outgoing picture lifts off the incoming one, casting a soft shadow on
// it, and slides away.
struct Reveal {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 0, kDirections, "The way the outgoing picture moves away."),
      Popup("Curve", 1, kCurves, kCurveTip),
      Slider("Lift", 0.5f, 0.0f, 1.0f, "How far the outgoing picture rises towards the viewer before it moves."),
      Slider("Shadow", 0.6f, 0.0f, 1.0f, "Darkness of the shadow the outgoing picture casts."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Reveal Left", {}},
      {"Reveal Up", {{"Direction", 2}}},
      {"Reveal Right", {{"Direction", 1}}},
      {"Flat Reveal", {{"Lift", 0.0f}, {"Shadow", 0.3f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 size;
    Vec2 centre;      // of the outgoing picture, which travels far enough for its shadow to leave the frame
    float scale = 1.0f;  // of the outgoing picture, larger as it lifts
    Vec2 offset;      // of its shadow, in picture coordinates
    float blur = 0.0f;   // half the width of the shadow's soft edge, in pixels
    float shadow = 0.0f;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 direction = DirectionVector(k.prm[SlotOf(kParams, "Direction")]);
    const float lift = k.prm[SlotOf(kParams, "Lift")] * Ramp(0.0f, 0.35f, k.progress);
    const float scale = 1.0f + 0.1f * lift;
    return {k.size,
            Vec2{0.5f, 0.5f} + direction * (1.2f * Ease(k.progress, k.prm[SlotOf(kParams, "Curve")])),
            scale,
            Vec2{0.04f / k.aspect, 0.06f} * (lift / scale),
            (0.006f + 0.05f * lift) * k.size.y,
            0.8f * k.prm[SlotOf(kParams, "Shadow")] * Ramp(0.0f, 0.1f, 1.0f - k.progress) * (0.35f + 0.65f * lift)};
  }
  // Distance in pixels from q (normalised position in a picture drawn at
  // `scale`) to the picture's nearest edge; positive inside.
  static float InsideScaled(Vec2 q, float scale, Vec2 size) {
    return Min(Min(q.x, 1.0f - q.x) * size.x, Min(q.y, 1.0f - q.y) * size.y) * scale;
  }
  // The outgoing picture over the incoming one in its shadow.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const Vec2 inA = (uv - f.centre) * (1.0f / f.scale) + Vec2{0.5f, 0.5f};
    const float inShadow = InsideScaled(inA - f.offset, f.scale, f.size);
    return {inA.x, inA.y, 0.0f, 1.0f, Edge(InsideScaled(inA, f.scale, f.size), 1.0f),
            1.0f - f.shadow * Ramp(-f.blur, f.blur, inShadow)};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const float perScale = 1.0f / f.scale, y = (at.v - f.centre.y) * perScale + 0.5f;
    const auto inside = [&f](F4 qx, float qy) {
      return Min(Min(qx, F4(1.0f) - qx) * f.size.x, F4(Min(qy, 1.0f - qy) * f.size.y)) * f.scale;
    };
    for (int i = 0; i < at.count; i += 4) {
      const F4 x = (at.U(i) - f.centre.x) * perScale + 0.5f;
      Store(x, out->x + i);
      Store(y, out->y + i);
      Store(0.0f, out->second + i);
      Store(1.0f, out->light + i);
      Store(Edge1(inside(x, y)), out->cover + i);
      Store(F4(1.0f) - Ramp(-f.blur, f.blur, inside(x - f.offset.x, y - f.offset.y)) * f.shadow, out->underLight + i);
    }
  }
#endif
  // The outgoing picture and its shadow, whose soft edge reaches `blur` pixels beyond it.
  static PixelBox Bounds(const Setup& f) {
    const Vec2 lo{Min(f.offset.x, 0.0f) - 0.5f, Min(f.offset.y, 0.0f) - 0.5f};
    const Vec2 hi{Max(f.offset.x, 0.0f) + 0.5f, Max(f.offset.y, 0.0f) + 0.5f};
    return PixelBox::OfUv(f.centre + lo * f.scale, f.centre + hi * f.scale, f.size, f.blur + 2.0f);
  }
  static UnderLayer Under(const Setup&) { return {Vec4{}, 1.0f, true}; }
  static constexpr const char* kGlsl = R"(
float insideScaled(vec2 q, float scale) {
  return min(min(q.x, 1.0 - q.x) * size.x, min(q.y, 1.0 - q.y) * size.y) * scale;
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  float lift = LIFT * ramp(0.0, 0.35, progress);
  float scale = 1.0 + 0.1 * lift;
  vec2 centre = vec2(0.5) + direction * (1.2 * ease(progress, CURVE));
  vec2 inA = (uv - centre) * (1.0 / scale) + vec2(0.5);
  vec2 offset = vec2(0.04 / aspect, 0.06) * (lift / scale);
  float blur = (0.006 + 0.05 * lift) * size.y;
  float shadow = 0.8 * SHADOW * ramp(0.0, 0.1, 1.0 - progress) * (0.35 + 0.65 * lift);
  float inShadow = insideScaled(inA - offset, scale);
  return mix(scaleRgb(curB(), 1.0 - shadow * ramp(-blur, blur, inShadow)), sampleA(inA), edge(insideScaled(inA, scale), 1.0));
}
)";
};

// The incoming picture grows in from one edge, squeezed to its width, while
// the outgoing one is squeezed to nothing against the opposite edge.
struct Squeeze {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 1, kDirections, kDirectionTip),
      Popup("Curve", 3, kCurves, kCurveTip),
      Slider("Shading", 0.3f, 0.0f, 1.0f, "How much each picture darkens while it is squeezed."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Squeeze Right", {}},
      {"Squeeze Left", {{"Direction", 0}}},
      {"Squeeze Down", {{"Direction", 3}}},
      {"Squeeze Up", {{"Direction", 2}}},
      {"Unshaded", {{"Shading", 0.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 direction;
    float seam = 0.0f;     // where the pictures meet, along the motion
    float extent = 0.0f;   // of the frame along the motion, in pixels
    float lightA = 1.0f;   // how bright each picture is
    float lightB = 1.0f;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 direction = DirectionVector(k.prm[SlotOf(kParams, "Direction")]);
    const float seam = Ease(k.progress, k.prm[SlotOf(kParams, "Curve")]);
    const float shading = k.prm[SlotOf(kParams, "Shading")];
    return {direction, seam, ExtentAlong(direction, k.size), 1.0f - shading * seam, 1.0f - shading * (1.0f - seam)};
  }
  // Each picture where it alone shows; the seam is shaded by Shade.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const float along = AlongMotion(uv, f.direction);
    const Vec2 a = WithAlong(uv, f.direction, (along - f.seam) / Max(1.0f - f.seam, 1e-6f));
    const Vec2 b = WithAlong(uv, f.direction, along / Max(f.seam, 1e-6f));
    const float cover = Edge((along - f.seam) * f.extent, 1.0f);
    const bool onA = cover >= 1.0f;
    return {onA ? a.x : b.x, onA ? a.y : b.y, onA ? 0.0f : 1.0f, onA ? f.lightA : f.lightB,
            (onA | (cover <= 0.0f)) ? 1.0f : -1.0f, 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time; where all four show one picture, only its point.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const float toA = Max(1.0f - f.seam, 1e-6f), toB = Max(f.seam, 1e-6f);
    for (int i = 0; i < at.count; i += 4) {
      const F4 u = at.U(i), along = AlongMotion(u, at.v, f.direction);
      const F4 cover = Edge1((along - f.seam) * f.extent);
      const Mask4 onA = cover >= 1.0f;
      F4 ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
      if (!All(cover <= 0.0f)) WithAlong(u, at.v, f.direction, (along - f.seam) / toA, &ax, &ay);
      if (!All(onA)) WithAlong(u, at.v, f.direction, along / toB, &bx, &by);
      Store(Select(onA, ax, bx), out->x + i);
      Store(Select(onA, ay, by), out->y + i);
      Store(Select(onA, 0.0f, 1.0f), out->second + i);
      Store(Select(onA, f.lightA, f.lightB), out->light + i);
      Store(Select(onA | (cover <= 0.0f), 1.0f, -1.0f), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup&) { return {}; }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const float along = AlongMotion(uv, f.direction);
    const auto a = [&] {
      return ScaleRgb(s.A(WithAlong(uv, f.direction, (along - f.seam) / Max(1.0f - f.seam, 1e-6f))), f.lightA);
    };
    const auto b = [&] { return ScaleRgb(s.B(WithAlong(uv, f.direction, along / Max(f.seam, 1e-6f))), f.lightB); };
    return Layer(b, a, Edge((along - f.seam) * f.extent, 1.0f));
  }
  static constexpr auto kGlslText = JoinGlsl(kTravelGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  float seam = ease(progress, CURVE);
  float along = alongMotion(uv, direction);
  vec4 a = scaleRgb(sampleA(withAlong(uv, direction, (along - seam) / max(1.0 - seam, 1e-6))), 1.0 - SHADING * seam);
  vec4 b = scaleRgb(sampleB(withAlong(uv, direction, along / max(seam, 1e-6))), 1.0 - SHADING * (1.0 - seam));
  return mix(b, a, edge((along - seam) * extentAlong(direction), 1.0));
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

// The incoming picture is pulled in over the outgoing one from an edge like
// taffy: its leading edge smeared into streaks that shorten as it settles.
struct Stretch {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 1, kDirections, kDirectionTip),
      Popup("Curve", 2, kCurves, kCurveTip),
      Slider("Smear", 8.0f, 0.0f, 20.0f, "How long the streaks of the leading edge are drawn."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Stretch Right", {}},
      {"Stretch Down", {{"Direction", 3}}},
      {"Long Streaks", {{"Smear", 18.0f}}},
      {"Short Streaks", {{"Smear", 3.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 direction;
    float front = 0.0f;   // of the incoming picture, along the motion
    float extent = 0.0f;  // of the frame along the motion, in pixels
    float smear = 0.0f;   // how much more the front is stretched than the rest
    Vec2 size;            // of the frame, in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 direction = DirectionVector(k.prm[SlotOf(kParams, "Direction")]);
    const float front = Ease(k.progress, k.prm[SlotOf(kParams, "Curve")]);
    return {direction, front, ExtentAlong(direction, k.size), k.prm[SlotOf(kParams, "Smear")] * (1.0f - front), k.size};
  }
  // The stretched incoming picture over the outgoing one.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const float along = AlongMotion(uv, f.direction);
    // Position in the stretched picture, 0 at the edge it comes from and 1 at its front, where
    // the picture is stretched 1 + smear times as much as at its start.
    const float inside = Clamp(along / Max(f.front, 1e-6f), 0.0f, 1.0f);
    const Vec2 q = WithAlong(uv, f.direction, inside * (1.0f + f.smear) / (1.0f + f.smear * inside));
    return {q.x, q.y, 1.0f, 1.0f, Edge((f.front - along) * f.extent, 1.0f), 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    for (int i = 0; i < at.count; i += 4) {
      const F4 u = at.U(i), along = AlongMotion(u, at.v, f.direction);
      const F4 inside = Clamp(along / Max(f.front, 1e-6f), 0.0f, 1.0f);
      F4 x = 0.0f, y = 0.0f;
      WithAlong(u, at.v, f.direction, inside * (1.0f + f.smear) / (F4(1.0f) + inside * f.smear), &x, &y);
      Store(x, out->x + i);
      Store(y, out->y + i);
      Store(1.0f, out->second + i);
      Store(1.0f, out->light + i);
      Store(Edge1((F4(f.front) - along) * f.extent), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  // The incoming picture, from the edge it comes from to its front.
  static PixelBox Bounds(const Setup& f) {
    return AlongBox(f.direction, 0.0f, f.front, Vec2{0.0f, 1.0f}, f.size);
  }
  static UnderLayer Under(const Setup&) { return {Vec4{}, 1.0f, false}; }
  static constexpr auto kGlslText = JoinGlsl(kTravelGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  float front = ease(progress, CURVE);
  float along = alongMotion(uv, direction);
  float inside = clamp(along / max(front, 1e-6), 0.0, 1.0);
  float smear = SMEAR * (1.0 - front);
  vec4 b = sampleB(withAlong(uv, direction, inside * (1.0 + smear) / (1.0 + smear * inside)));
  return mix(curA(), b, edge((front - along) * extentAlong(direction), 1.0));
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

// The incoming picture drops in over the outgoing one, squashes as it lands
// and bounces to rest against the far edge.
struct Bounce {
  static constexpr int kMostBounces = 5;
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 3, kDirections, "The way the incoming picture falls."),
      Slider("Bounces", 3.0f, 0.0f, 5.0f, "How many times the picture bounces before it comes to rest."),
      Slider("Bounciness", 0.45f, 0.1f, 0.8f, "Share of its speed the picture keeps at each bounce."),
      Slider("Squash", 0.25f, 0.0f, 0.6f, "How much the picture squashes when it lands."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Drop In", {}},
      {"From the Left", {{"Direction", 1}}},
      {"One Bounce", {{"Bounces", 1.0f}, {"Bounciness", 0.3f}}},
      {"Rubber", {{"Bounciness", 0.7f}, {"Squash", 0.5f}}},
      {"Stiff", {{"Squash", 0.0f}, {"Bounciness", 0.25f}}},
  };

  // Where the falling picture is at one moment: its gap to the resting place
  // (1 is a full frame away) and how much it is squashed.
  struct Fall {
    float gap = 0.0f;
    float squash = 0.0f;
  };
  // A drop from rest that takes one unit of time and lands at speed 1,
  // followed by `count` bounces, each leaving the edge with `keep` of the
  // speed it landed with: a bounce at speed v rises v * v and lasts 2 v. Each
  // landing squashes the picture in proportion to its speed, easing off until
  // the top of the next flight.
  static Fall FallAt(float t, float count, float keep, float squash) {
    if (t >= 1.0f) return {};
    const int bounces = static_cast<int>(Clamp(Floor(count + 0.5f), 0.0f, static_cast<float>(kMostBounces)));
    float total = 1.0f, speed = 1.0f;
    for (int i = 0; i < bounces; ++i) {
      speed *= keep;
      total += 2.0f * speed;
    }
    float time = Clamp(t, 0.0f, 1.0f) * total - 1.0f;  // since the first landing
    if (time < 0.0f) return {1.0f - (time + 1.0f) * (time + 1.0f), 0.0f};
    float landing = 1.0f;
    for (int i = 0; i < bounces; ++i) {
      const float rise = landing * keep;
      if (time < 2.0f * rise) {
        const float x = time / rise - 1.0f;
        const float settling = Max(0.0f, -x);
        return {rise * rise * (1.0f - x * x), squash * landing * settling * settling};
      }
      time -= 2.0f * rise;
      landing = rise;
    }
    return {};
  }
  // What every pixel of one render shares.
  struct Setup {
    Vec2 direction;
    float gap = 0.0f;       // see Fall
    float squeezed = 1.0f;  // the picture's length along the motion, squashed against the edge it rests on
    float widened = 1.0f;   // and its width across the motion
    Vec2 extent;            // of the frame along the motion and across it, in pixels
    Vec2 size;              // of the frame, in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 direction = DirectionVector(k.prm[SlotOf(kParams, "Direction")]);
    const Fall fall = FallAt(k.progress, k.prm[SlotOf(kParams, "Bounces")], k.prm[SlotOf(kParams, "Bounciness")],
                             k.prm[SlotOf(kParams, "Squash")]);
    return {direction, fall.gap, 1.0f - fall.squash, 1.0f + 0.5f * fall.squash,
            Vec2{ExtentAlong(direction, k.size), ExtentAcross(direction, k.size)}, k.size};
  }
  // The falling picture over the outgoing one.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const float inAlong = 1.0f - (1.0f - f.gap - AlongMotion(uv, f.direction)) / f.squeezed;
    const Vec2 q = WithAlong(Vec2{0.5f, 0.5f} + (uv - Vec2{0.5f, 0.5f}) * (1.0f / f.widened), f.direction, inAlong);
    const float across = Abs(f.direction.x) > 0.5f ? q.y : q.x;
    const float inside = Min(Min(inAlong, 1.0f - inAlong) * f.extent.x * f.squeezed,
                             (0.5f - Abs(across - 0.5f)) * f.extent.y * f.widened);
    return {q.x, q.y, 1.0f, 1.0f, Edge(inside, 1.0f), 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const float perWidened = 1.0f / f.widened, sv = 0.5f + (at.v - 0.5f) * perWidened;
    const bool level = Abs(f.direction.x) > 0.5f;
    for (int i = 0; i < at.count; i += 4) {
      const F4 u = at.U(i);
      const F4 inAlong = F4(1.0f) - (F4(1.0f - f.gap) - AlongMotion(u, at.v, f.direction)) / f.squeezed;
      F4 x = 0.0f, y = 0.0f;
      WithAlong(F4(0.5f) + (u - 0.5f) * perWidened, sv, f.direction, inAlong, &x, &y);
      const F4 across = level ? y : x;
      const F4 inside = Min(Min(inAlong, F4(1.0f) - inAlong) * f.extent.x * f.squeezed,
                            (F4(0.5f) - Abs(across - 0.5f)) * f.extent.y * f.widened);
      Store(x, out->x + i);
      Store(y, out->y + i);
      Store(1.0f, out->second + i);
      Store(1.0f, out->light + i);
      Store(Edge1(inside), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  // The falling picture: squeezed against the edge it falls towards, and widened about the middle.
  static PixelBox Bounds(const Setup& f) {
    return AlongBox(f.direction, 1.0f - f.gap - f.squeezed, 1.0f - f.gap, Vec2{0.5f, 0.5f} + Vec2{-0.5f, 0.5f} * f.widened,
                    f.size);
  }
  static UnderLayer Under(const Setup&) { return {Vec4{}, 1.0f, false}; }
  static constexpr auto kGlslText = JoinGlsl(kTravelGlsl, R"(
vec2 fallAt(float t, float count, float keep, float squash) {
  if (t >= 1.0) return vec2(0.0);
  int bounces = int(clamp(floor(count + 0.5), 0.0, 5.0));
  float total = 1.0;
  float speed = 1.0;
  for (int i = 0; i < 5; ++i) {
    if (i >= bounces) break;
    speed *= keep;
    total += 2.0 * speed;
  }
  float time = clamp(t, 0.0, 1.0) * total - 1.0;
  if (time < 0.0) return vec2(1.0 - (time + 1.0) * (time + 1.0), 0.0);
  float landing = 1.0;
  for (int i = 0; i < 5; ++i) {
    if (i >= bounces) break;
    float rise = landing * keep;
    if (time < 2.0 * rise) {
      float x = time / rise - 1.0;
      float settling = max(0.0, -x);
      return vec2(rise * rise * (1.0 - x * x), squash * landing * settling * settling);
    }
    time -= 2.0 * rise;
    landing = rise;
  }
  return vec2(0.0);
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  vec2 fall = fallAt(progress, BOUNCES, BOUNCINESS, SQUASH);
  float squeezed = 1.0 - fall.y;
  float widened = 1.0 + 0.5 * fall.y;
  float inAlong = 1.0 - (1.0 - fall.x - alongMotion(uv, direction)) / squeezed;
  vec2 q = withAlong(vec2(0.5) + (uv - vec2(0.5)) * (1.0 / widened), direction, inAlong);
  float across = abs(direction.x) > 0.5 ? q.y : q.x;
  float inside = min(min(inAlong, 1.0 - inAlong) * extentAlong(direction) * squeezed,
                     (0.5 - abs(across - 0.5)) * extentAcross(direction) * widened);
  return mix(curA(), sampleB(q), edge(inside, 1.0));
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

}  // namespace

const TransitionDefinition kReveal = MakeDefinition<Reveal>();
const TransitionDefinition kSqueeze = MakeDefinition<Squeeze>();
const TransitionDefinition kStretch = MakeDefinition<Stretch>();
const TransitionDefinition kBounce = MakeDefinition<Bounce>();

}  // namespace Transitions
