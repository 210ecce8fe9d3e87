// Surfaces: the outgoing picture bends out of its plane, folding, rolling up
// or wrapping round a solid, found per pixel by solving where on the bent
// picture the pixel looks (Space.h for the units and axes).
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "Effects/Transitions/BentRows.h"
#include "Effects/Transitions/CurlRows.h"
#include "Effects/Transitions/GlslText.h"
#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/Layers.h"
#include "Effects/Transitions/SharedParams.h"
#include "Effects/Transitions/Space.h"
#include "Effects/Transitions/Travel.h"

namespace Transitions {
namespace {

constexpr const char* kCorners[] = {"Bottom Left", "Bottom Right", "Top Left", "Top Right"};

// The back of a picture printed on paper: the picture showing faintly through, at brightness `light`.
inline Vec4 PaperBack(Vec4 picture, float light) {
  return ScaleRgb(Mix(picture, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, 0.6f), light);
}

// The outgoing picture folds up like a paper fan against one edge: its
// strips tilt alternately towards and away from the viewer, the nearer
// creases looming larger, and the incoming picture shows as it narrows.
struct Fold {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 0, kDirections, "The way the picture folds up: it gathers against the edge it moves to."),
      Slider("Folds", 6.0f, 2.0f, 16.0f, "Number of strips the picture folds into."),
      Slider("Perspective", 0.5f, 0.0f, 1.0f, kPerspectiveTip),
      Slider("Lighting", 0.7f, 0.0f, 1.0f, "How much the strips darken as they tilt."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Fold Left", {}},
      {"Fold Up", {{"Direction", 2}}},
      {"Fan", {{"Folds", 14.0f}}},
      {"Two Folds", {{"Folds", 2.0f}, {"Direction", 1}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    Vec2 direction;
    float folds = 1.0f;
    float c = 1.0f;       // cosine and sine of the angle each strip is tilted by
    float sn = 0.0f;
    float depth = 0.0f;   // how far the valleys lie behind the ridges, over the eye's distance
    Vec2 extent;          // of the frame along the motion and across it, in pixels
    float lighting = 0.0f;
    SheetLines sheet;     // the folded picture, a line across the motion at a time
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 direction = DirectionVector(k.prm[SlotOf(kParams, "Direction")]);
    const float folds = Max(1.0f, Floor(k.prm[SlotOf(kParams, "Folds")] + 0.5f));
    const float angle = 0.5f * kPi * Ease(k.progress, 4.0f), sn = std::sin(angle);
    const float length = ExtentAlong(direction, k.size) / k.size.y;
    Setup f{direction,
            folds,
            std::cos(angle),
            sn,
            length / folds * sn / EyeDistance(k.prm[SlotOf(kParams, "Perspective")]),
            Vec2{ExtentAlong(direction, k.size), ExtentAcross(direction, k.size)},
            k.prm[SlotOf(kParams, "Lighting")] * sn,
            {}};
    f.sheet.acrossRows = direction.y != 0.0f;
    f.sheet.acrossPixels = f.extent.y;
    f.sheet.Fill(k.size, [&f](float at) { return LineAt(f, at); });
    return f;
  }
  // The line across the motion at normalised position `at` along it.
  static SheetLine LineAt(const Setup& f, float at) {
    // Distance from the edge the picture gathers against, on the screen and on the unfolded picture.
    const float gathered = 1.0f - AlongMotion(Vec2{at, at}, f.direction);
    const float unfolded = gathered / Max(f.c, 1e-6f);
    const float strip = unfolded * f.folds, index = Floor(strip);
    const bool rising = ModPositive(index, 2.0f) < 0.5f;
    const float ridge = rising ? strip - index : 1.0f - (strip - index);
    // The ridges stay in the frame's plane and the valleys sink behind it; a point farther from the eye
    // looks smaller, so more of the picture lies under the pixel.
    const float shrink = 1.0f + f.depth * (1.0f - ridge);
    const Vec2 q = WithAlong(Vec2{}, f.direction, 1.0f - unfolded);
    SheetLine l;
    l.along = f.sheet.acrossRows ? q.y : q.x;
    l.scale = shrink;
    l.reach = 0.5f / shrink;
    l.cover = Edge((f.c - gathered) * f.extent.x, 1.0f);
    l.light = 1.0f - f.lighting * (rising ? 0.1f : 0.9f);
    l.under = 1;
    return l;
  }
  // The folded picture over the incoming one.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2 px) {
    return SheetLook(f.sheet, f.sheet.line[static_cast<std::size_t>(f.sheet.acrossRows ? px.y : px.x)], uv);
  }
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    return RenderSheet<Fold, Format>(job, f, f.sheet);
  }
  static UnderLayer Under(const Setup&) { return {Vec4{}, 1.0f, true}; }
  static constexpr auto kGlslText = JoinGlsl(kTravelGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  float folds = max(1.0, floor(FOLDS + 0.5));
  float angle = 0.5 * PI * ease(progress, 4.0);
  float c = cos(angle);
  float sn = sin(angle);
  float gathered = 1.0 - alongMotion(uv, direction);
  float unfolded = gathered / max(c, 1e-6);
  float strip = unfolded * folds;
  float index = floor(strip);
  bool rising = modPositive(index, 2.0) < 0.5;
  float ridge = rising ? strip - index : 1.0 - (strip - index);
  float len = extentAlong(direction) / size.y;
  float depth = len / folds * sn / mix(8.0, 1.5, PERSPECTIVE);
  float shrink = 1.0 + depth * (1.0 - ridge);
  vec2 q = withAlong(vec2(0.5) + (uv - vec2(0.5)) * shrink, direction, 1.0 - unfolded);
  float across = abs(direction.x) > 0.5 ? q.y : q.x;
  float inside = min((c - gathered) * extentAlong(direction), (0.5 - abs(across - 0.5)) * extentAcross(direction) / shrink);
  float light = 1.0 - LIGHTING * sn * (rising ? 0.1 : 0.9);
  return mix(curB(), scaleRgb(sampleA(q), light), edge(inside, 1.0));
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

// The outgoing picture rolls up like a carpet from one edge. The roll grows
// as it gathers the picture; where the roll has not yet closed, the back of
// the picture shows on its far side. The incoming picture lies under it.
struct Roll {
  static constexpr ParamSpec kParams[] = {
      Popup("Direction", 2, kDirections, "The way the roll travels."),
      Slider("Radius", 0.09f, 0.02f, 0.2f,
             "Radius of the roll as it starts, as a share of the picture height; it doubles as the roll grows."),
      Slider("Shadow", 0.5f, 0.0f, 1.0f, "Darkness of the shadow the roll casts on the incoming picture."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Roll Up", {}},
      {"Roll Left", {{"Direction", 0}}},
      {"Roll Right", {{"Direction", 1}}},
      {"Thick Roll", {{"Radius", 0.14f}}},
      {"Thin Roll", {{"Radius", 0.03f}, {"Shadow", 0.2f}}},
  };

  // The place on the picture, as a distance from the edge the roll started
  // at, that lies `arc` round the roll from where it touches down at
  // `contact`: on the outermost turn the picture reaches (each turn is
  // `turn` long). Negative where the picture does not reach.
  static float SheetAt(float contact, float arc, float turn, float length) {
    const float u = contact - arc;
    return u > length ? u - turn * std::ceil((u - length) / turn) : u;
  }
  // What every pixel of one render shares.
  struct Setup {
    Vec2 direction;
    float length = 0.0f;   // of the picture along the motion, in picture heights
    float pixels = 0.0f;   // the frame's height in pixels
    float contact = 0.0f;  // where the roll touches down
    float radius = 0.0f;
    float shadow = 0.0f;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const Vec2 direction = DirectionVector(k.prm[SlotOf(kParams, "Direction")]);
    const float length = ExtentAlong(direction, k.size) / k.size.y, pixel = 1.0f / k.size.y;
    const float start = k.prm[SlotOf(kParams, "Radius")];
    const float contact = Mix(-pixel, length + 2.0f * start + pixel, Ease(k.progress, 3.0f));
    return {direction,
            length,
            k.size.y,
            contact,
            start * std::sqrt(1.0f + 3.0f * Clamp(contact / length, 0.0f, 1.0f)),
            0.6f * k.prm[SlotOf(kParams, "Shadow")] * Ramp(0.0f, 0.1f, 1.0f - k.progress)};
  }
  // What the roll looks like along one line across the motion.
  struct Line {
    float ahead = 0.0f;       // share of the flat picture ahead of the roll
    float shadow = 0.0f;      // of the roll on the incoming picture behind it
    float silhouette = 0.0f;  // share of the roll
    float cosine = 1.0f;      // of the roll's surface to the frame
    float back = 0.0f;        // the places on the picture the far and the near side of the roll show
    float front = 0.0f;
  };
  // The line at `at` picture heights along the motion.
  static Line LineAt(const Setup& f, float at) {
    Line l;
    l.ahead = Edge((at - f.contact) * f.pixels, 1.0f);
    l.shadow = f.shadow * (1.0f - Ramp(0.0f, 1.5f * f.radius, f.contact - f.radius - at));
    l.silhouette = Edge((f.radius - Abs(f.contact - at)) * f.pixels, 1.0f);
    if (l.silhouette <= 0.0f) return l;
    const float sine = Clamp((f.contact - at) / f.radius, -1.0f, 1.0f);
    l.cosine = std::sqrt(1.0f - sine * sine);
    const float lean = std::asin(sine), turn = 2.0f * kPi * f.radius;
    l.back = SheetAt(f.contact, f.radius * (lean < 0.0f ? lean + 2.0f * kPi : lean), turn, f.length);
    l.front = SheetAt(f.contact, f.radius * (kPi - lean), turn, f.length);
    return l;
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Line l = LineAt(f, AlongMotion(uv, f.direction) * f.length);
    // The flat picture ahead of the roll, the incoming one behind it in the roll's shadow.
    const Vec4 flat = Mix(ScaleRgb(s.B(), 1.0f - l.shadow), s.A(), l.ahead);
    // The roll: its near half shows the picture, its far half the picture's back.
    if (l.silhouette <= 0.0f) return flat;
    const auto paper = [&] { return PaperBack(s.A(WithAlong(uv, f.direction, l.back / f.length)), 0.85f); };
    const auto outside = [&] {
      return ScaleRgb(s.A(WithAlong(uv, f.direction, l.front / f.length)), Mix(0.3f, 1.0f, l.cosine));
    };
    const auto under = [&] { return Layer([&] { return flat; }, paper, l.silhouette * Edge(l.back * f.pixels, 1.0f)); };
    return Layer(under, outside, l.silhouette * Edge(l.front * f.pixels, 1.0f));
  }
  // The sheet line of the line at normalised position `at`: the near side of
  // the roll over the flat pictures; where the far side shows, or the edge of
  // the roll's shadow, Shade.
  static SheetLine SheetLineAt(const Setup& f, float at) {
    const Line l = LineAt(f, AlongMotion(Vec2{at, at}, f.direction) * f.length);
    const float front = l.silhouette * Edge(l.front * f.pixels, 1.0f);
    const float back = l.silhouette * Edge(l.back * f.pixels, 1.0f);
    const Vec2 q = WithAlong(Vec2{}, f.direction, l.front / f.length);
    SheetLine line;
    line.along = f.direction.y != 0.0f ? q.y : q.x;
    line.cover = front;
    line.light = Mix(0.3f, 1.0f, l.cosine);
    line.under = l.ahead >= 1.0f ? 0 : 1;
    line.underLight = l.ahead >= 1.0f ? 1.0f : 1.0f - l.shadow;
    line.shade = front < 1.0f && ((back > 0.0f) || (l.ahead > 0.0f && l.ahead < 1.0f));
    return line;
  }
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    SheetLines sheet;
    sheet.acrossRows = f.direction.y != 0.0f;
    sheet.acrossPixels = 1.0f;
    sheet.Fill(job.k.size, [&f](float at) { return SheetLineAt(f, at); });
    return RenderSheet<Roll, Format>(job, f, sheet);
  }
  static constexpr auto kGlslText = JoinGlsl(kTravelGlsl, R"(
float sheetAt(float contact, float arc, float turn, float len) {
  float u = contact - arc;
  return u > len ? u - turn * ceil((u - len) / turn) : u;
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 direction = directionVector(DIRECTION);
  float len = extentAlong(direction) / size.y;
  float pixel = 1.0 / size.y;
  float start = RADIUS;
  float contact = mix(-pixel, len + 2.0 * start + pixel, ease(progress, 3.0));
  float radius = start * sqrt(1.0 + 3.0 * clamp(contact / len, 0.0, 1.0));
  float at = alongMotion(uv, direction) * len;
  float shadow = 0.6 * SHADOW * ramp(0.0, 0.1, 1.0 - progress) * (1.0 - ramp(0.0, 1.5 * radius, contact - radius - at));
  vec4 colour = mix(scaleRgb(curB(), 1.0 - shadow), curA(), edge((at - contact) * size.y, 1.0));
  float sine = clamp((contact - at) / radius, -1.0, 1.0);
  float cosine = sqrt(1.0 - sine * sine);
  float lean = asin(sine);
  float turn = 2.0 * PI * radius;
  float silhouette = edge((radius - abs(contact - at)) * size.y, 1.0);
  float back = sheetAt(contact, radius * (lean < 0.0 ? lean + 2.0 * PI : lean), turn, len);
  vec4 paper = mix(sampleA(withAlong(uv, direction, back / len)), vec4(1.0), 0.6);
  colour = mix(colour, scaleRgb(paper, 0.85), silhouette * edge(back * size.y, 1.0));
  float front = sheetAt(contact, radius * (PI - lean), turn, len);
  vec4 outside = scaleRgb(sampleA(withAlong(uv, direction, front / len)), mix(0.3, 1.0, cosine));
  return mix(colour, outside, silhouette * edge(front * size.y, 1.0));
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

// The pictures, side by side, wrap round a drum that turns from the middle
// of the outgoing one to the middle of the incoming one. The drum is flat at
// either end and most curved half-way; the pixel's column alone says where
// on the drum it looks, and the drum's depth there how tall the picture
// appears.
struct Cylinder {
  static constexpr auto kParams = Join(
      {
          Popup("Direction", 0, kDirections, "The way the drum turns."),
          Slider("Curvature", 1.0f, 0.2f, 1.0f, "How far the drum curves half-way: 1 shows half its round."),
      },
      kTurnParams);
  static constexpr PresetSpec kPresets[] = {
      {"Drum Left", {}},
      {"Drum Up", {{"Direction", 2}}},
      {"Gentle Curve", {{"Curvature", 0.4f}}},
      {"Close Drum", {{"Perspective", 1.0f}, {"Lighting", 0.7f}}},
  };

  // What the drum looks like along one line of pixels across the way it turns.
  struct Slice {
    float around = 0.0f;  // distance round the drum from the middle of the outgoing picture
    float grow = 1.0f;    // how much taller the picture looks for the surface lying behind the frame
    float facing = 1.0f;  // the cosine of the surface's angle to the frame
    float rim = 0.0f;     // distance from the drum's silhouette, in picture heights
  };
  // What every pixel of one render shares.
  struct Setup {
    float progress = 0.0f;
    float aspect = 1.0f;
    TurnWay way;            // from the direction
    float bend = 0.0f;      // the drum's curvature
    float turned = 0.0f;    // distance round the drum from the middle of the outgoing picture to the front
    float eye = 0.0f;       // see EyeDistance
    float lighting = 0.0f;
    Vec4 background;
    float pixels = 0.0f;    // the frame's height in pixels
    SheetLines sheet;       // the drum, a line across the way it turns at a time
  };
  static Slice SliceAt(const Setup& f, float p) {
    const float sine = Clamp(p * f.bend, -1.0f, 1.0f), facing = std::sqrt(1.0f - sine * sine);
    const float depth = p * sine / (1.0f + facing);  // how far the surface lies behind the frame
    return {f.turned + std::asin(sine) / f.bend, (f.eye + depth) / f.eye, facing, 1.0f / f.bend - Abs(p)};
  }
  static Setup PrepareShading(const ShadeConstants& k) {
    Setup f = Prepare(k);
    f.sheet.acrossRows = f.way.level;
    f.sheet.acrossPixels = (f.way.level ? f.aspect : 1.0f) * f.pixels;
    f.sheet.colour = f.background;
    f.sheet.Fill(k.size, [&f](float at) { return LineAt(f, at); });
    return f;
  }
  // The line across the way the drum turns at normalised position `at`;
  // where the pictures meet on it, and at either end, Shade.
  static SheetLine LineAt(const Setup& f, float at) {
    const TurnFrame frame(Vec2{at, at}, f.aspect, f.way);
    const Slice slice = SliceAt(f, frame.point.x);
    const Vec2 half = frame.half;
    const float wide = slice.facing * f.pixels;
    const float seam = Edge((half.x - slice.around) * wide, 1.0f);
    const bool onA = seam >= 1.0f;
    const Vec2 q = frame.ToPicture(Vec2{(slice.around + (onA ? half.x : -half.x)) / (2.0f * half.x), 0.0f});
    const float inside = Min(Min((slice.around + half.x) * wide, (3.0f * half.x - slice.around) * wide),
                             slice.rim * f.pixels);
    SheetLine l;
    l.along = f.way.level ? q.y : q.x;
    l.scale = slice.grow;
    l.reach = 0.5f / slice.grow;
    l.cover = Edge(inside, 1.0f);
    l.light = 1.0f - f.lighting * (1.0f - slice.facing);
    l.top = onA ? 0 : 1;
    l.under = 2;
    // Past the drum's silhouette the seam is soft for want of width, but nothing shows there.
    l.shade = f.progress <= 0.0f || f.progress >= 1.0f || (seam > 0.0f && seam < 1.0f && l.cover > 0.0f);
    return l;
  }
  static Setup Prepare(const ShadeConstants& k) {
    const TurnWay way = TurnWayOf(k.prm[SlotOf(kParams, "Direction")]);
    const float halfWidth = way.level ? 0.5f : 0.5f * k.aspect;
    return {k.progress,
            k.aspect,
            way,
            k.prm[SlotOf(kParams, "Curvature")] * 0.5f * kPi / halfWidth * Bump(k.progress),
            2.0f * halfWidth * Ease(k.progress, 4.0f),
            EyeDistance(k.prm[SlotOf(kParams, "Perspective")]),
            k.prm[SlotOf(kParams, "Lighting")],
            Background<Cylinder>(k),
            k.size.y,
            {}};
  }
  // The drum over the background.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2 px) {
    return SheetLook(f.sheet, f.sheet.line[static_cast<std::size_t>(f.sheet.acrossRows ? px.y : px.x)], uv);
  }
  // At either end the picture that is left is copied.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    if (f.progress > 0.0f && f.progress < 1.0f) return RenderSheet<Cylinder, Format>(job, f, f.sheet);
    return RenderPlain<Cylinder, Format>(job, f, f.progress >= 1.0f ? 1 : 0);
  }
  static UnderLayer Under(const Setup& f) { return {f.background, 0.0f, false}; }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    if (f.progress <= 0.0f) return s.A();
    if (f.progress >= 1.0f) return s.B();
    const TurnFrame frame(uv, f.aspect, f.way);
    const Vec2 half = frame.half, p = frame.point;
    const float sine = Clamp(p.x * f.bend, -1.0f, 1.0f), facing = std::sqrt(1.0f - sine * sine);
    // Distance round the drum from the middle of the outgoing picture; the incoming one starts at half.x.
    const float around = f.turned + std::asin(sine) / f.bend;
    const float depth = p.x * sine / (1.0f + facing);  // how far the surface lies behind the frame
    const float y = p.y * (f.eye + depth) / f.eye, faceY = (y + half.y) / (2.0f * half.y);
    const float wide = facing * f.pixels;
    const auto joined = [&] {
      const auto a = [&] { return s.A(frame.ToPicture(Vec2{(around + half.x) / (2.0f * half.x), faceY})); };
      const auto b = [&] { return s.B(frame.ToPicture(Vec2{(around - half.x) / (2.0f * half.x), faceY})); };
      return ScaleRgb(Layer(b, a, Edge((half.x - around) * wide, 1.0f)), 1.0f - f.lighting * (1.0f - facing));
    };
    const float inside = Min(Min((around + half.x) * wide, (3.0f * half.x - around) * wide),
                             Min((half.y - Abs(y)) * f.eye / (f.eye + depth), 1.0f / f.bend - Abs(p.x)) * f.pixels);
    return Layer([&] { return f.background; }, joined, Edge(inside, 1.0f));
  }
  static constexpr auto kGlslText = JoinGlsl(kSpaceGlsl, R"(
vec4 transition(vec2 uv, vec2 px) {
  if (progress <= 0.0) return curA();
  if (progress >= 1.0) return curB();
  Turn turn = turnFor(uv, DIRECTION);
  vec2 p = turn.point;
  vec2 halfExtent = turn.halfExtent;
  float bend = CURVATURE * 0.5 * PI / halfExtent.x * bump(progress);
  float sine = clamp(p.x * bend, -1.0, 1.0);
  float facing = sqrt(1.0 - sine * sine);
  float around = 2.0 * halfExtent.x * ease(progress, 4.0) + asin(sine) / bend;
  float eye = mix(8.0, 1.5, PERSPECTIVE);
  float depth = p.x * sine / (1.0 + facing);
  float y = p.y * (eye + depth) / eye;
  float faceY = (y + halfExtent.y) / (2.0 * halfExtent.y);
  vec4 a = sampleA(turnToPicture(turn, vec2((around + halfExtent.x) / (2.0 * halfExtent.x), faceY)));
  vec4 b = sampleB(turnToPicture(turn, vec2((around - halfExtent.x) / (2.0 * halfExtent.x), faceY)));
  float wide = facing * size.y;
  vec4 joined = scaleRgb(mix(b, a, edge((halfExtent.x - around) * wide, 1.0)), 1.0 - LIGHTING * (1.0 - facing));
  float inside = min(min((around + halfExtent.x) * wide, (3.0 * halfExtent.x - around) * wide),
                     min((halfExtent.y - abs(y)) * eye / (eye + depth), 1.0 / bend - abs(p.x)) * size.y);
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  return mix(background, joined, edge(inside, 1.0));
}
)");
  static constexpr const char* kGlsl = kGlslText.data();
};

// The outgoing picture bulges into a ball that spins as it shrinks into a
// point, uncovering the incoming one. The picture lies on the ball by
// stereographic projection, so a very large ball (the start) shows it flat.
struct Sphere {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, "The point the ball shrinks into."),
      Angle("Spin", 120.0f, 0.0f, 360.0f, "How far the ball turns while it shrinks."),
      Slider("Lighting", 0.5f, 0.0f, 1.0f, "How much the ball darkens towards its rim."),
      Slider("Shadow", 0.5f, 0.0f, 1.0f, "Darkness of the shadow the ball casts on the incoming picture."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Ball", {}},
      {"Into the Corner", {{"Center", 0.85f, 0.8f}}},
      {"No Spin", {{"Spin", 0.0f}}},
      {"Flat Light", {{"Lighting", 0.0f}, {"Shadow", 0.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    float progress = 0.0f;
    float aspect = 1.0f;
    float pixels = 0.0f;  // the frame's height in pixels
    float curve = 0.0f;   // the ball's curvature: none at the start, 2 half-way, a point at the end
    Vec2 centre;          // of the ball
    float cs = 1.0f;      // cosine and sine of the angle the ball has turned
    float ss = 0.0f;
    float lighting = 0.0f;
    Vec2 shadowOffset;    // from the ball's centre to its shadow's, in picture heights
    float shadow = 0.0f;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float shrunk = Ease(k.progress, 4.0f);
    const float curve = 2.0f * shrunk / (1.0f - shrunk);
    const float spin = k.prm[SlotOf(kParams, "Spin")] * shrunk * shrunk;  // slow while the ball is large
    return {k.progress,
            k.aspect,
            k.size.y,
            curve,
            Mix(Vec2{0.5f, 0.5f}, k.Point(SlotOf(kParams, "Center")), shrunk),
            std::cos(spin),
            std::sin(spin),
            k.prm[SlotOf(kParams, "Lighting")],
            Vec2{0.06f, 0.1f} * (0.5f / (0.5f + curve)),
            0.6f * k.prm[SlotOf(kParams, "Shadow")] * Ramp(0.0f, 0.15f, 1.0f - k.progress)};
  }
  // The darkening of the incoming picture at `rel` from the ball's centre (in picture heights): a soft disc
  // below and to the right of the ball, gone by the end (Ramp from 0.9 to 1.4).
  static float ShadowAt(const Setup& f, Vec2 rel) {
    return f.shadow * (1.0f - Soft((Length(rel - f.shadowOffset) * f.curve - 0.9f) / 0.5f - 0.5f));
  }
  // The ball over the incoming picture in its shadow, between the ends.
  static Look BallAt(const Setup& f, Vec2 uv) {
    const Vec2 rel = (uv - f.centre) * Vec2{f.aspect, 1.0f};
    const float reach = Length(rel) * f.curve;
    const float nz = std::sqrt(Max(0.0f, 1.0f - reach * reach));
    // The point of the ball under the pixel, turned back by the spin, projected onto the picture.
    const Vec3 n{rel.x * f.curve * f.cs + nz * f.ss, rel.y * f.curve, nz * f.cs - rel.x * f.curve * f.ss};
    const float spread = 2.0f / (Max(1.0f + n.z, 1e-4f) * f.curve);
    const Vec2 q{n.x * spread, n.y * spread};
    const float inside = Min(0.5f * f.aspect - Abs(q.x), 0.5f - Abs(q.y)) * f.pixels / (spread * f.curve);
    // Soft(d) is Edge(d, 1) without branches, so that the rows' loop of looks runs on vectors.
    const float cover = Soft((1.0f - reach) / f.curve * f.pixels) * Soft(inside);
    const float shade = ShadowAt(f, rel);
    return {q.x / f.aspect + 0.5f, q.y + 0.5f, 0.0f, 1.0f - f.lighting * (1.0f - nz), cover, 1.0f - shade};
  }
  // The ball; at either end the picture that is left.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const Look ball = BallAt(f, uv);
    const bool ends = (f.progress <= 0.0f) | (f.progress >= 1.0f);
    return {ends ? uv.x : ball.x,
            ends ? uv.y : ball.y,
            f.progress >= 1.0f ? 1.0f : 0.0f,
            ends ? 1.0f : ball.light,
            ends ? 1.0f : ball.cover,
            ball.underLight};
  }
  static UnderLayer Under(const Setup&) { return {Vec4{}, 1.0f, true}; }
  // The stretch of the row at height v where a disc of `radius` picture heights, `offset` from the ball's centre,
  // may show, in normalised picture coordinates; empty (first above last) where it does not.
  static RowSpan DiscReach(const Setup& f, float v, Vec2 offset, float radius) {
    const float down = v - f.centre.y - offset.y, r = radius + 2.0f / f.pixels;
    if (Abs(down) >= r) return {1.0f, 0.0f};
    const float half = std::sqrt(r * r - down * down);
    return {f.centre.x + (offset.x - half) / f.aspect, f.centre.x + (offset.x + half) / f.aspect};
  }
  // The ball is looked at only where it may show, and its shadow only where the shadow may; the rest of a row
  // is the incoming picture copied, and at either end the picture that is left.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    if (f.progress <= 0.0f || f.progress >= 1.0f) return RenderPlain<Sphere, Format>(job, f, f.progress >= 1.0f ? 1 : 0);
    const float width = static_cast<float>(job.a.width), height = static_cast<float>(job.a.height);
    const float perWidth = 1.0f / job.k.size.x;
    return RenderWeighed<Sphere, Format>(
        job, f, Vec4{}, [&](int, float v, int first, int count, ChunkLooks* w, int* under) {
          const float from = static_cast<float>(first) * perWidth, to = static_cast<float>(first + count) * perWidth;
          const auto misses = [&](RowSpan s) { return (to < s.first) | (from > s.last); };
          BentBytes::Plain(1, count, w, under);
          if (misses(DiscReach(f, v, Vec2{}, 1.0f / f.curve))) {
            if (f.shadow <= 0.0f || misses(DiscReach(f, v, f.shadowOffset, 1.4f / f.curve))) return;
            // The shadow alone: a loop of selects, which runs on vectors.
            for (int i = 0; i < count; ++i) {
              const float u = (static_cast<float>(first + i) + 0.5f) * perWidth;
              w->underLight[i] = LayerBytes::Weight(1.0f - ShadowAt(f, (Vec2{u, v} - f.centre) * Vec2{f.aspect, 1.0f}));
            }
            return;
          }
          std::fill_n(w->second, count, 0);
          // A loop of selects only, which runs on vectors.
          for (int i = 0; i < count; ++i) {
            const float px = static_cast<float>(first + i);
            const Look l = BallAt(f, Vec2{(px + 0.5f) * perWidth, v});
            w->ix[i] = BentBytes::Texel(l.x, width);
            w->iy[i] = BentBytes::Texel(l.y, height);
            w->light[i] = LayerBytes::Weight(l.light);
            w->cover[i] = LayerBytes::Weight(l.cover);
            w->underLight[i] = LayerBytes::Weight(l.underLight);
          }
        });
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  if (progress <= 0.0) return curA();
  if (progress >= 1.0) return curB();
  float shrunk = ease(progress, 4.0);
  float curve = 2.0 * shrunk / (1.0 - shrunk);
  vec2 centre = mix(vec2(0.5), CENTER, shrunk);
  vec2 rel = (uv - centre) * vec2(aspect, 1.0);
  float reach = length(rel) * curve;
  float nz = sqrt(max(0.0, 1.0 - reach * reach));
  float spin = SPIN * shrunk * shrunk;
  float cs = cos(spin);
  float ss = sin(spin);
  vec3 n = vec3(rel.x * curve * cs + nz * ss, rel.y * curve, nz * cs - rel.x * curve * ss);
  float spread = 2.0 / (max(1.0 + n.z, 1e-4) * curve);
  vec2 q = n.xy * spread;
  float inside = min(0.5 * aspect - abs(q.x), 0.5 - abs(q.y)) * size.y / (spread * curve);
  float cover = edge((1.0 - reach) / curve * size.y, 1.0) * edge(inside, 1.0);
  vec4 ball = scaleRgb(sampleA(vec2(q.x / aspect + 0.5, q.y + 0.5)), 1.0 - LIGHTING * (1.0 - nz));
  vec2 offset = rel - vec2(0.06, 0.1) * (0.5 / (0.5 + curve));
  float shade = 0.6 * SHADOW * ramp(0.0, 0.15, 1.0 - progress) * (1.0 - ramp(0.9, 1.4, length(offset) * curve));
  return mix(scaleRgb(curB(), 1.0 - shade), ball, cover);
}
)";
};

// A corner of the outgoing picture peels back across the frame. The peeled
// part curls round a cone, not a cylinder: the curl is tighter at one end of
// the fold than at the other, so the flap that lies back over the picture
// swings round as it goes, showing the back of the paper. The fold travels
// along the picture's diagonal from the corner to the opposite one.
struct PagePeel {
  static constexpr ParamSpec kParams[] = {
      Popup("Corner", 0, kCorners, "The corner that peels first."),
      Slider("Radius", 0.12f, 0.03f, 0.3f, "Radius of the curl half-way along the fold, as a share of the picture height."),
      Slider("Taper", 0.6f, 0.2f, 0.9f, "How much tighter the curl is at one end of the fold than at the other."),
      Slider("Shadow", 0.5f, 0.0f, 1.0f, "Darkness of the shadow under the curl."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"From Bottom Left", {}},
      {"From Bottom Right", {{"Corner", 1}}},
      {"From Top Right", {{"Corner", 3}}},
      {"Tight Cone", {{"Radius", 0.07f}, {"Taper", 0.9f}}},
      {"Wide Curl", {{"Radius", 0.25f}, {"Taper", 0.3f}}},
  };

  // What every pixel of one render shares. Page coordinates put the peeling
  // corner at the origin and the picture in [0, aspect] x [0, 1].
  struct Setup {
    bool right = false;   // the corner is on the right
    bool bottom = false;  // the corner is at the bottom
    float aspect = 1.0f;
    Vec2 along;           // the way the fold travels, a unit vector
    float reach = 0.0f;   // the fold's position across its own length at either side of the picture
    float fold = 0.0f;    // distance of the fold from the corner
    float radius = 0.0f;
    float taper = 0.0f;
    float shadow = 0.0f;
    float pixels = 0.0f;  // the frame's height in pixels
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float corner = k.prm[SlotOf(kParams, "Corner")];
    const float diagonal = std::sqrt(k.aspect * k.aspect + 1.0f), pixel = 1.0f / k.size.y;
    const float radius = k.prm[SlotOf(kParams, "Radius")], taper = k.prm[SlotOf(kParams, "Taper")];
    // By the end the fold has passed the far corner by far enough for the flap to have left the picture.
    const float last = diagonal + 0.5f * kPi * radius * (1.0f + taper) + 2.0f * pixel;
    return {(corner > 0.5f && corner < 1.5f) || corner > 2.5f,
            corner < 1.5f,
            k.aspect,
            Vec2{k.aspect / diagonal, 1.0f / diagonal},
            k.aspect / diagonal,
            Mix(-pixel, last, Ease(k.progress, 4.0f)),
            radius,
            taper,
            0.5f * k.prm[SlotOf(kParams, "Shadow")] * Ramp(0.0f, 0.1f, 1.0f - k.progress),
            k.size.y};
  }
  // The point of the frame at page coordinates `page`.
  static Vec2 ToFrame(const Setup& f, Vec2 page) {
    const Vec2 q{page.x / f.aspect, page.y};
    return {f.right ? 1.0f - q.x : q.x, f.bottom ? 1.0f - q.y : q.y};
  }
  // How far inside the picture a point at page coordinates `page` lies, in pixels.
  static float InsidePage(const Setup& f, Vec2 page) {
    return Min(Min(page.x, f.aspect - page.x), Min(page.y, 1.0f - page.y)) * f.pixels;
  }
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const Vec2 page{(f.right ? 1.0f - uv.x : uv.x) * f.aspect, f.bottom ? 1.0f - uv.y : uv.y};
    const float q = Dot(page, f.along), across = page.y * f.along.x - page.x * f.along.y;
    // The cone: the curl's radius grows along the fold from one side of the picture to the other.
    const float radius = f.radius * (1.0f + f.taper * across / f.reach);
    const float lifted = f.fold - q;  // how far the pixel lies on the peeled side of the fold
    const float onCurl = Clamp(lifted / radius, 0.0f, 1.0f), bent = std::asin(onCurl);
    const float curl = Edge((radius - lifted) * f.pixels, 1.0f);
    // The picture, or where it has peeled away the incoming one, shadowed near the curl.
    const auto flat = [&] {
      if (lifted < 0.0f) return s.A();
      return ScaleRgb(s.B(), 1.0f - f.shadow * (1.0f - Ramp(0.0f, 1.5f * radius + 0.02f, lifted - radius)));
    };
    // The near side of the curl shows the front of the page, the far side and the flap its back.
    const Vec2 front = page + f.along * (lifted - radius * bent);
    const auto underCurl = [&] {
      return Layer(flat, [&] { return ScaleRgb(s.A(ToFrame(f, front)), 1.0f - 0.35f * onCurl); },
                   lifted < 0.0f ? 0.0f : Min(Edge(InsidePage(f, front), 1.0f), curl));
    };
    const float backAt = lifted < 0.0f ? 2.0f * lifted - kPi * radius : lifted - radius * (kPi - bent);
    const Vec2 back = page + f.along * backAt;
    const float light = lifted < 0.0f ? 0.95f : Mix(0.95f, 0.7f, onCurl);
    return Layer(underCurl, [&] { return PaperBack(s.A(ToFrame(f, back)), light); },
                 Min(Edge(InsidePage(f, back), 1.0f), lifted < 0.0f ? 1.0f : curl));
  }
  // 8-bit frames are rows of a curled page (CurlRows.h): the same layers as Shade, the fold measured from the
  // far side (the lifted side is where the fold has passed) and the radius growing across the picture.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    const float grow = f.radius * f.taper / f.reach;
    const CurledPage page{Vec2{f.right ? 1.0f : 0.0f, f.bottom ? 1.0f : 0.0f},
                          Vec2{(f.right ? -1.0f : 1.0f) / f.aspect, f.bottom ? -1.0f : 1.0f},
                          Vec2{} - f.along,
                          -f.fold,
                          f.radius,
                          Vec2{-grow * f.along.y, grow * f.along.x},
                          f.aspect,
                          f.pixels,
                          f.shadow,
                          0.6f,
                          false,
                          Vec4{}};
    return RenderCurl<Format>(job, page);
  }
  static constexpr const char* kGlsl = R"(
vec2 peelToFrame(vec2 page, bool right, bool bottom) {
  vec2 q = vec2(page.x / aspect, page.y);
  return vec2(right ? 1.0 - q.x : q.x, bottom ? 1.0 - q.y : q.y);
}
float insidePeeledPage(vec2 page) {
  return min(min(page.x, aspect - page.x), min(page.y, 1.0 - page.y)) * size.y;
}
vec4 transition(vec2 uv, vec2 px) {
  float corner = CORNER;
  bool right = (corner > 0.5 && corner < 1.5) || corner > 2.5;
  bool bottom = corner < 1.5;
  float diagonal = sqrt(aspect * aspect + 1.0);
  float pixel = 1.0 / size.y;
  float last = diagonal + 0.5 * PI * RADIUS * (1.0 + TAPER) + 2.0 * pixel;
  vec2 along = vec2(aspect, 1.0) / diagonal;
  float reach = aspect / diagonal;
  float fold = mix(-pixel, last, ease(progress, 4.0));
  float shadowDepth = 0.5 * SHADOW * ramp(0.0, 0.1, 1.0 - progress);

  vec2 page = vec2((right ? 1.0 - uv.x : uv.x) * aspect, bottom ? 1.0 - uv.y : uv.y);
  float q = dot(page, along);
  float across = page.y * along.x - page.x * along.y;
  float radius = RADIUS * (1.0 + TAPER * across / reach);
  float lifted = fold - q;
  float onCurl = clamp(lifted / radius, 0.0, 1.0);
  float bent = asin(onCurl);
  float curl = edge((radius - lifted) * size.y, 1.0);
  vec4 colour = lifted < 0.0 ? curA()
      : scaleRgb(curB(), 1.0 - shadowDepth * (1.0 - ramp(0.0, 1.5 * radius + 0.02, lifted - radius)));
  vec2 front = page + along * (lifted - radius * bent);
  float coverFront = lifted < 0.0 ? 0.0 : min(edge(insidePeeledPage(front), 1.0), curl);
  colour = mix(colour, scaleRgb(sampleA(peelToFrame(front, right, bottom)), 1.0 - 0.35 * onCurl), coverFront);
  float backAt = lifted < 0.0 ? 2.0 * lifted - PI * radius : lifted - radius * (PI - bent);
  vec2 back = page + along * backAt;
  float light = lifted < 0.0 ? 0.95 : mix(0.95, 0.7, onCurl);
  vec4 paper = scaleRgb(mix(sampleA(peelToFrame(back, right, bottom)), vec4(1.0), 0.6), light);
  return mix(colour, paper, min(edge(insidePeeledPage(back), 1.0), lifted < 0.0 ? 1.0 : curl));
}
)";
};

}  // namespace

const TransitionDefinition kFold = MakeDefinition<Fold>();
const TransitionDefinition kRoll = MakeDefinition<Roll>();
const TransitionDefinition kCylinder = MakeDefinition<Cylinder>();
const TransitionDefinition kSphere = MakeDefinition<Sphere>();
const TransitionDefinition kPagePeel = MakeDefinition<PagePeel>();

}  // namespace Transitions
