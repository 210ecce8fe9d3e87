// Spatial transitions: the pictures are surfaces in 3D, found per pixel by
// casting a ray from the eye through the pixel. Lengths are in units of the
// picture height; the eye looks down the -z axis at the picture plane z = 0.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Spatial.h"

#include <cmath>

#include "Effects/Transitions/CurlRows.h"
#include "Effects/Transitions/LayerRows.h"
#include "Effects/Transitions/Layers.h"
#include "Effects/Transitions/SharedParams.h"
#include "Effects/Transitions/Space.h"

namespace Transitions {
namespace {

constexpr const char* kPageBacks[] = {"Picture", "Color"};

constexpr const char* kBackOfPageTip = "How the back of the turning page looks.";

// The ray from an eye at (0, 0, eye) through the pixel, turned into the frame
// of an object rotated by `angle` about the upright axis through (0, 0, centreZ).
// `c` and `s` are the cosine and sine of the angle.
inline void TurnedRay(Vec2 point, float eye, float centreZ, float c, float s, Vec3* origin, Vec3* direction) {
  const float oz = eye - centreZ;
  *origin = {oz * s, 0.0f, oz * c};
  *direction = {point.x * c - eye * s, point.y, -point.x * s - eye * c};
}

// The inverse of TurnedRay's turn: a point of the turned object in the eye's frame.
inline Vec3 Unturned(Vec3 p, float centreZ, float c, float s) {
  return {p.x * c - p.z * s, p.y, p.x * s + p.z * c + centreZ};
}

// A box whose right face turns to the front.
struct Cube {
  static constexpr auto kParams = Join({Popup("Direction", 0, kDirections, "The way the cube turns.")}, kTurnParams);
  static constexpr PresetSpec kPresets[] = {
      {"Cube Left", {}},
      {"Cube Right", {{"Direction", 1}}},
      {"Cube Up", {{"Direction", 2}}},
      {"Flat Cube", {{"Perspective", 0.0f}, {"Lighting", 0.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    TurnWay way;
    float aspect;
    float facing, turnedAway;  // cosine and sine of the turn
    float eye, centreZ;
    float perHeight;           // 1 / the picture's height in pixels
    float lightFront, lightRight;
    Vec4 background;
    Vec2 size;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const TurnWay way = TurnWayOf(k.prm[SlotOf(kParams, "Direction")]);
    const Vec2 half = TurnFrame(Vec2{}, k.aspect, way).half;
    const float angle = 0.5f * kPi * Ease(k.progress, 4.0f);
    const float lighting = k.prm[SlotOf(kParams, "Lighting")];
    const float turnedAway = std::sin(angle), facing = std::cos(angle);
    return {way,
            k.aspect,
            facing,
            turnedAway,
            EyeDistance(k.prm[SlotOf(kParams, "Perspective")]),
            -(half.x * turnedAway + half.x * facing),
            1.0f / k.size.y,
            1.0f - lighting * (1.0f - facing),
            1.0f - lighting * (1.0f - turnedAway),
            Background<Cube>(k),
            k.size};
  }
  // The box's corners as the eye sees them hold both faces.
  static PixelBox Bounds(const Setup& f) {
    const Vec2 half = TurnFrame(Vec2{}, f.aspect, f.way).half;
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
      const Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.x : -half.x};
      corners[i] = Unturned(corner, f.centreZ, f.facing, f.turnedAway);
    }
    return SeenBox(corners, 8, f.eye, f.aspect, TurnWeights(f.way), f.size);
  }
  // The nearer face the ray meets over the background: the front one (z = depth) shows the outgoing
  // picture, the right one (x = half.x) the incoming one.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const TurnFrame frame(uv, f.aspect, f.way);
    const Vec2 half = frame.half;
    const float depth = half.x;
    Vec3 o, d;
    TurnedRay(frame.point, f.eye, f.centreZ, f.facing, f.turnedAway, &o, &d);
    const float tFront = (depth - o.z) / d.z, tRight = (half.x - o.x) / d.x;
    const Vec3 hFront = Along(o, d, tFront), hRight = Along(o, d, tRight);
    const float marginFront = tFront * f.perHeight, marginRight = tRight * f.perHeight;
    const bool front = (d.z < 0.0f) & (tFront > 0.0f) & (hFront.x >= -half.x - marginFront) & (hFront.x <= half.x) &
                       (Abs(hFront.y) <= half.y + marginFront);
    const bool right = (d.x < 0.0f) & (tRight > 0.0f) & (hRight.z >= -depth - marginRight) & (hRight.z <= depth) &
                       (Abs(hRight.y) <= half.y + marginRight);
    const bool onFront = front & (!right | (tFront <= tRight));
    const Vec2 face{onFront ? (hFront.x + half.x) / (2.0f * half.x) : (depth - hRight.z) / (2.0f * depth),
                    ((onFront ? hFront.y : hRight.y) + half.y) / (2.0f * half.y)};
    const float inside = onFront ? Min(half.y - Abs(hFront.y), hFront.x + half.x) / (f.perHeight * tFront)
                                 : Min(half.y - Abs(hRight.y), hRight.z + depth) / (f.perHeight * tRight);
    const Vec2 q = frame.ToPicture(face);
    return {q.x, q.y, onFront ? 0.0f : 1.0f, onFront ? f.lightFront : f.lightRight,
            (onFront | right) ? Edge(inside, 1.0f) : 0.0f, 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const Vec2 half = TurnFrame(Vec2{}, f.aspect, f.way).half;
    const float depth = half.x, oz = f.eye - f.centreZ, ox = oz * f.turnedAway, originZ = oz * f.facing;
    for (int i = 0; i < at.count; i += 4) {
      const TurnLanes frame(at.U(i), at.v, f.aspect, TurnWeights(f.way));
      const F4 dx = frame.x * f.facing - f.eye * f.turnedAway, dy = frame.y;
      const F4 dz = -frame.x * f.turnedAway - f.eye * f.facing;
      const F4 tFront = F4(depth - originZ) / dz, tRight = F4(half.x - ox) / dx;
      const F4 frontX = F4(ox) + dx * tFront, frontY = F4(0.0f) + dy * tFront;
      const F4 rightY = F4(0.0f) + dy * tRight, rightZ = F4(originZ) + dz * tRight;
      const F4 marginFront = tFront * f.perHeight, marginRight = tRight * f.perHeight;
      const Mask4 front = (dz < 0.0f) & (tFront > 0.0f) & (frontX >= F4(-half.x) - marginFront) &
                          (frontX <= half.x) & (Abs(frontY) <= F4(half.y) + marginFront);
      const Mask4 right = (dx < 0.0f) & (tRight > 0.0f) & (rightZ >= F4(-depth) - marginRight) &
                          (rightZ <= depth) & (Abs(rightY) <= F4(half.y) + marginRight);
      const Mask4 onFront = front & (Not(right) | (tFront <= tRight));
      // Where all four lie on one face, only that face's point and edge.
      const bool allFront = All(onFront), allRight = All(Not(onFront));
      const auto frontFaceX = [&] { return (frontX + half.x) / (2.0f * half.x); };
      const auto rightFaceX = [&] { return (F4(depth) - rightZ) / (2.0f * depth); };
      const auto frontInside = [&] { return Min(F4(half.y) - Abs(frontY), frontX + half.x) / (tFront * f.perHeight); };
      const auto rightInside = [&] { return Min(F4(half.y) - Abs(rightY), rightZ + depth) / (tRight * f.perHeight); };
      const F4 faceX = allFront ? frontFaceX() : allRight ? rightFaceX() : Select(onFront, frontFaceX(), rightFaceX());
      const F4 faceY = (Select(onFront, frontY, rightY) + half.y) / (2.0f * half.y);
      const F4 inside =
          allFront ? frontInside() : allRight ? rightInside() : Select(onFront, frontInside(), rightInside());
      F4 x = 0.0f, y = 0.0f;
      frame.ToPicture(faceX, faceY, &x, &y);
      Store(x, out->x + i);
      Store(y, out->y + i);
      Store(Select(onFront, 0.0f, 1.0f), out->second + i);
      Store(Select(onFront, f.lightFront, f.lightRight), out->light + i);
      Store(Select(onFront | right, Edge1(inside), 0.0f), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup& f) { return {f.background, 0.0f, false}; }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float direction = DIRECTION;
  bool level = direction > 1.5;
  bool mirrored = (direction > 0.5 && direction < 1.5) || direction > 2.5;
  vec2 point;
  vec2 halfExtent;
  turnFrame(uv, level, mirrored, point, halfExtent);
  float depth = halfExtent.x;
  float angle = 0.5 * PI * ease(progress, 4.0);
  float eye = mix(8.0, 1.5, PERSPECTIVE);
  float turnedAway = sin(angle);
  float facing = cos(angle);
  vec3 o;
  vec3 d;
  turnedRay(point, eye, -(halfExtent.x * turnedAway + depth * facing), angle, o, d);
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);

  float tFront = -1.0;
  float tRight = -1.0;
  if (d.z < 0.0) {
    float t = (depth - o.z) / d.z;
    vec3 h = o + d * t;
    float margin = t / size.y;
    if (t > 0.0 && h.x >= -halfExtent.x - margin && h.x <= halfExtent.x && abs(h.y) <= halfExtent.y + margin)
      tFront = t;
  }
  if (d.x < 0.0) {
    float t = (halfExtent.x - o.x) / d.x;
    vec3 h = o + d * t;
    float margin = t / size.y;
    if (t > 0.0 && h.z >= -depth - margin && h.z <= depth && abs(h.y) <= halfExtent.y + margin) tRight = t;
  }
  if (tFront > 0.0 && (tRight <= 0.0 || tFront <= tRight)) {
    vec3 h = o + d * tFront;
    vec2 face = vec2((h.x + halfExtent.x) / (2.0 * halfExtent.x), (h.y + halfExtent.y) / (2.0 * halfExtent.y));
    float inside = min(halfExtent.y - abs(h.y), h.x + halfExtent.x) * size.y / tFront;
    vec4 colour = scaleRgb(sampleA(turnedToPicture(face, level, mirrored)), 1.0 - LIGHTING * (1.0 - facing));
    return mix(background, colour, edge(inside, 1.0));
  }
  if (tRight > 0.0) {
    vec3 h = o + d * tRight;
    vec2 face = vec2((depth - h.z) / (2.0 * depth), (h.y + halfExtent.y) / (2.0 * halfExtent.y));
    float inside = min(halfExtent.y - abs(h.y), h.z + depth) * size.y / tRight;
    vec4 colour = scaleRgb(sampleB(turnedToPicture(face, level, mirrored)), 1.0 - LIGHTING * (1.0 - turnedAway));
    return mix(background, colour, edge(inside, 1.0));
  }
  return background;
}
)";
};

// A card turning over about its middle: the outgoing picture on its front,
// the incoming one on its back.
struct Flip {
  static constexpr auto kParams = Join({Popup("Axis", 0, kFlipAxes, "The axis the picture turns about.")}, kTurnParams);
  static constexpr PresetSpec kPresets[] = {
      {"Flip Across", {}},
      {"Flip Over", {{"Axis", 1}}},
      {"Strong Perspective", {{"Perspective", 1.0f}}},
  };

  // What every pixel of one render shares.
  struct Setup {
    float aspect = 1.0f;
    float swapped = 0.0f;  // 1 when the card turns about a level axis (TurnWeights)
    float eye = 0.0f;      // see EyeDistance
    float centreZ = 0.0f;  // of the card, pushed back to stay in the frame
    float c = 1.0f;        // cosine and sine of the card's turn
    float sn = 0.0f;
    float pixels = 0.0f;   // the frame's height in pixels
    float light = 1.0f;    // of either side
    Vec4 background;
    Vec2 size;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const bool level = k.prm[SlotOf(kParams, "Axis")] > 0.5f;
    const float angle = kPi * Ease(k.progress, 4.0f);
    const float c = std::cos(angle), sn = std::sin(angle);
    return {k.aspect,
            level ? 1.0f : 0.0f,
            EyeDistance(k.prm[SlotOf(kParams, "Perspective")]),
            -TurnFrame(Vec2{}, k.aspect, level, false).half.x * Abs(sn),
            c,
            sn,
            k.size.y,
            1.0f - k.prm[SlotOf(kParams, "Lighting")] * (1.0f - Abs(c)),
            Background<Flip>(k),
            k.size};
  }
  // The card's corners as the eye sees them.
  static PixelBox Bounds(const Setup& f) {
    const TurnWeights way(f.swapped > 0.5f, false);
    const Vec2 half = TurnFrame(Vec2{}, f.aspect, way).half;
    Vec3 corners[4];
    for (int i = 0; i < 4; ++i) {
      const Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, 0.0f};
      corners[i] = Unturned(corner, f.centreZ, f.c, f.sn);
    }
    return SeenBox(corners, 4, f.eye, f.aspect, way, f.size);
  }
  // The side of the card facing the eye over the background.
  static Look LookAt(const Setup& f, Vec2 uv, Vec2) {
    const TurnFrame frame(uv, f.aspect, TurnWeights(f.swapped > 0.5f, false));
    const Vec2 half = frame.half;
    Vec3 o, d;
    TurnedRay(frame.point, f.eye, f.centreZ, f.c, f.sn, &o, &d);
    const float t = -o.z / d.z;
    const Vec3 h = Along(o, d, t);
    const float margin = t / f.pixels;
    const bool onCard =
        Abs(d.z) >= 1e-6f && t > 0.0f && Abs(h.x) <= half.x + margin && Abs(h.y) <= half.y + margin;
    const bool front = d.z < 0.0f;
    const Vec2 face{front ? (h.x + half.x) / (2.0f * half.x) : (half.x - h.x) / (2.0f * half.x),
                    (h.y + half.y) / (2.0f * half.y)};
    const Vec2 q = frame.ToPicture(face);
    const float inside = Min(half.x - Abs(h.x), half.y - Abs(h.y)) * f.pixels / t;
    return {q.x, q.y, front ? 0.0f : 1.0f, f.light, onCard ? Edge(inside, 1.0f) : 0.0f, 1.0f};
  }
#if defined(__SSE2__)
  // LookAt four pixels at a time: along a row the ray moves in a straight line.
  static void LooksAlong(const Setup& f, const ChunkPlace& at, LookLanes* out) {
    const Vec2 half = TurnFrame(Vec2{}, f.aspect, TurnWeights(f.swapped > 0.5f, false)).half;
    const float oz = f.eye - f.centreZ, ox = oz * f.sn, originZ = oz * f.c;
    for (int i = 0; i < at.count; i += 4) {
      const TurnLanes frame(at.U(i), at.v, f.aspect, f.swapped, 1.0f);
      const F4 dx = frame.x * f.c - f.eye * f.sn, dy = frame.y, dz = -frame.x * f.sn - f.eye * f.c;
      const F4 t = F4(-originZ) / dz;
      const F4 hx = F4(ox) + dx * t, hy = F4(0.0f) + dy * t;
      const F4 margin = t / f.pixels;
      const Mask4 onCard = (Abs(dz) >= 1e-6f) & (t > 0.0f) & (Abs(hx) <= F4(half.x) + margin) &
                           (Abs(hy) <= F4(half.y) + margin);
      const Mask4 front = dz < 0.0f;
      const F4 faceX = Select(front, (hx + half.x) / (2.0f * half.x), (F4(half.x) - hx) / (2.0f * half.x));
      const F4 faceY = (hy + half.y) / (2.0f * half.y);
      const F4 inside = Min(F4(half.x) - Abs(hx), F4(half.y) - Abs(hy)) * f.pixels / t;
      F4 x = 0.0f, y = 0.0f;
      frame.ToPicture(faceX, faceY, &x, &y);
      Store(x, out->x + i);
      Store(y, out->y + i);
      Store(Select(front, 0.0f, 1.0f), out->second + i);
      Store(f.light, out->light + i);
      Store(Select(onCard, Edge1(inside), 0.0f), out->cover + i);
      Store(1.0f, out->underLight + i);
    }
  }
#endif
  static UnderLayer Under(const Setup& f) { return {f.background, 0.0f, false}; }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  bool level = AXIS > 0.5;
  vec2 point;
  vec2 halfExtent;
  turnFrame(uv, level, false, point, halfExtent);
  float angle = PI * ease(progress, 4.0);
  float eye = mix(8.0, 1.5, PERSPECTIVE);
  vec3 o;
  vec3 d;
  turnedRay(point, eye, -halfExtent.x * abs(sin(angle)), angle, o, d);
  vec4 background = TRANSPARENT > 0.5 ? vec4(0.0) : vec4(BACKGROUND_COLOR, 1.0);
  if (abs(d.z) < 1e-6) return background;
  float t = -o.z / d.z;
  vec3 h = o + d * t;
  float margin = t / size.y;
  if (t <= 0.0 || abs(h.x) > halfExtent.x + margin || abs(h.y) > halfExtent.y + margin) return background;
  bool front = d.z < 0.0;
  vec2 face = vec2(front ? (h.x + halfExtent.x) / (2.0 * halfExtent.x) : (halfExtent.x - h.x) / (2.0 * halfExtent.x),
                   (h.y + halfExtent.y) / (2.0 * halfExtent.y));
  vec2 q = turnedToPicture(face, level, false);
  vec4 colour = scaleRgb(front ? sampleA(q) : sampleB(q), 1.0 - LIGHTING * (1.0 - abs(cos(angle))));
  float inside = min(halfExtent.x - abs(h.x), halfExtent.y - abs(h.y)) * size.y / t;
  return mix(background, colour, edge(inside, 1.0));
}
)";
};

// The outgoing picture curls away like a page round a cylinder whose axis
// (the fold line) moves across the picture at an angle (radians).
struct PageTurn {
  static constexpr ParamSpec kParams[] = {
      Angle("Angle", 225.0f, 0.0f, 360.0f, "Direction the fold travels: 225 starts at the bottom right corner."),
      Slider("Radius", 0.08f, 0.02f, 0.3f, "Radius of the curl, as a share of the picture height."),
      Slider("Shadow", 0.5f, 0.0f, 1.0f, "Darkness of the shadow under the curl."),
      Group("Back of Page", false, kBackOfPageTip),
      Popup("Back", 0, kPageBacks, "Show the picture faintly through the paper, or a plain color."),
      Color("Back Color", 0.95f, 0.93f, 0.88f, "Color of the back of the page when Back is set to Color."),
      Group("Back of Page", true, kBackOfPageTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"From Bottom Right", {}},
      {"From the Right", {{"Angle", 180.0f}}},
      {"Tight Curl", {{"Radius", 0.04f}}},
      {"Plain Back", {{"Back", 1}}},
  };

  // Signed distance from a point to the page [0, aspect] x [0, 1]; positive inside.
  static float InsidePage(Vec2 p, float aspect) { return Min(Min(p.x, aspect - p.x), Min(p.y, 1.0f - p.y)); }
  // What every pixel of one render shares.
  struct Setup {
    Vec2 toStart;   // from the fold back towards where it started
    Vec2 stretch;   // normalised units to picture-height units
    float aspect;
    float radius;   // of the curl
    float fold;     // position of the fold along toStart
    float height;   // of the picture in pixels
    float shadow;   // darkness under the curl at this moment
    bool plainBack;
    Vec4 backColour;
  };
  static Setup PrepareShading(const ShadeConstants& k) {
    const float angle = k.prm[SlotOf(kParams, "Angle")];
    const Vec2 toStart{-std::cos(angle), -std::sin(angle)};
    const float radius = k.prm[SlotOf(kParams, "Radius")];
    const float farEnd = Max(0.0f, k.aspect * toStart.x) + Max(0.0f, toStart.y);
    const float nearEnd = Min(0.0f, k.aspect * toStart.x) + Min(0.0f, toStart.y);
    const float pixel = 1.0f / k.size.y;
    return {toStart,
            Vec2{k.aspect, 1.0f},
            k.aspect,
            radius,
            Mix(farEnd + pixel, nearEnd - radius - 2.0f * pixel, k.progress),
            k.size.y,
            k.prm[SlotOf(kParams, "Shadow")] * Ramp(0.0f, 0.1f, 1.0f - k.progress),
            k.prm[SlotOf(kParams, "Back")] >= 0.5f,
            k.OpaqueColor(SlotOf(kParams, "Back Color"))};
  }
  // Each picture is sampled only where it shows.
  static Vec4 Shade(const Setup& f, Vec2 uv, Vec2, const auto& s) {
    const float radius = f.radius;
    const Vec2 point = uv * f.stretch;
    const float q = Dot(point, f.toStart);
    const float dist = q - f.fold;
    const float onCurl = Min(dist, radius) / radius;
    const float cylinder = Edge((radius - dist) * f.height, 1.0f);
    const float curl = dist < 0.0f ? 0.0f : std::asin(onCurl);

    // The incoming picture, in the curl's shadow, which fades as the page leaves.
    const auto under = [&] {
      const float shadow = f.shadow * (1.0f - Ramp(0.0f, 1.5f * radius + 0.02f, dist - radius));
      return ScaleRgb(s.B(), 1.0f - 0.5f * shadow);
    };
    // The front of the page: flat before the fold, on the lower half of the curl after it.
    const auto front = [&] {
      if (dist < 0.0f) return s.A();
      const Vec2 page = point + f.toStart * (f.fold + radius * curl - q);
      const float cover = Min(Edge(InsidePage(page, f.aspect) * f.height, 1.0f), cylinder);
      return Layer(under, [&] { return ScaleRgb(s.A(page / f.stretch), 1.0f - 0.35f * onCurl); }, cover);
    };
    // The back of the page: the upper half of the curl, then folded flat.
    const float backAt = dist < 0.0f ? 2.0f * f.fold + kPi * radius - q : f.fold + radius * (kPi - curl);
    const Vec2 back = point + f.toStart * (backAt - q);
    const float coverBack = Min(Edge(InsidePage(back, f.aspect) * f.height, 1.0f), dist < 0.0f ? 1.0f : cylinder);
    const auto paper = [&] {
      const Vec4 face = f.plainBack ? f.backColour : Mix(s.A(back / f.stretch), Vec4{1.0f, 1.0f, 1.0f, 1.0f}, 0.65f);
      return ScaleRgb(face, dist < 0.0f ? 0.95f : Mix(0.95f, 0.7f, onCurl));
    };
    return Layer(front, paper, coverBack);
  }
  // 8-bit frames are rows of a curled page (CurlRows.h): the same layers as Shade.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    const Setup f = PrepareShading(job.k);
    const CurledPage page{Vec2{}, Vec2{1.0f / f.aspect, 1.0f}, f.toStart, f.fold, f.radius, Vec2{}, f.aspect,
                          f.height, 0.5f * f.shadow, 0.65f, f.plainBack, f.backColour};
    return RenderCurl<Format>(job, page);
  }
  static constexpr const char* kGlsl = R"(
float insidePage(vec2 p) {
  return min(min(p.x, aspect - p.x), min(p.y, 1.0 - p.y));
}
vec4 transition(vec2 uv, vec2 px) {
  vec2 toStart = vec2(-cos(ANGLE), -sin(ANGLE));
  float radius = RADIUS;
  vec2 stretch = vec2(aspect, 1.0);
  vec2 point = uv * stretch;
  float farEnd = max(0.0, aspect * toStart.x) + max(0.0, toStart.y);
  float nearEnd = min(0.0, aspect * toStart.x) + min(0.0, toStart.y);
  float pixel = 1.0 / size.y;
  float fold = mix(farEnd + pixel, nearEnd - radius - 2.0 * pixel, progress);
  float q = dot(point, toStart);
  float dist = q - fold;
  float onCurl = min(dist, radius) / radius;
  float cylinder = edge((radius - dist) * size.y, 1.0);

  float shadow = SHADOW * ramp(0.0, 0.1, 1.0 - progress) * (1.0 - ramp(0.0, 1.5 * radius + 0.02, dist - radius));
  vec4 colour = scaleRgb(curB(), 1.0 - 0.5 * shadow);
  if (dist < 0.0) {
    colour = curA();
  } else {
    vec2 page = point + toStart * (fold + radius * asin(onCurl) - q);
    float cover = min(edge(insidePage(page) * size.y, 1.0), cylinder);
    colour = mix(colour, scaleRgb(sampleA(page / stretch), 1.0 - 0.35 * onCurl), cover);
  }
  float backAt = dist < 0.0 ? 2.0 * fold + PI * radius - q : fold + radius * (PI - asin(onCurl));
  vec2 back = point + toStart * (backAt - q);
  float coverBack = min(edge(insidePage(back) * size.y, 1.0), dist < 0.0 ? 1.0 : cylinder);
  vec4 paper = BACK < 0.5 ? mix(sampleA(back / stretch), vec4(1.0), 0.65) : vec4(BACK_COLOR, 1.0);
  float light = dist < 0.0 ? 0.95 : mix(0.95, 0.7, onCurl);
  return mix(colour, scaleRgb(paper, light), coverBack);
}
)";
};

}  // namespace

const TransitionDefinition kCube = MakeDefinition<Cube>();
const TransitionDefinition kFlip = MakeDefinition<Flip>();
const TransitionDefinition kPageTurn = MakeDefinition<PageTurn>();

}  // namespace Transitions
