// Points and rays in 3D for the transitions that show the pictures as
// surfaces in space, found per pixel by casting a ray from the eye through
// the pixel. Lengths are in units of the picture height; the eye looks down
// the -z axis at the picture plane z = 0. TurnFrame mirrors the prelude's
// turnFrame and turnedToPicture (GlslProgram.cpp).
#pragma once

#include "Effects/Transitions/FloatLanes.h"
#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

inline float Dot(Vec3 p, Vec3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
inline Vec3 Cross(Vec3 p, Vec3 q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }

// The point at `t` along the ray from `o` in direction `d`.
inline Vec3 Along(Vec3 o, Vec3 d, float t) { return {o.x + d.x * t, o.y + d.y * t, o.z + d.z * t}; }

// Distance of the eye from the picture plane for the slider "Perspective":
// 0 is a far camera (nearly flat), 1 a close one.
inline float EyeDistance(float perspective) { return Mix(8.0f, 1.5f, perspective); }

// Which way a turn goes for the pop-ups "Direction" (Left, Right, Up, Down)
// and "Hinge" (Left, Right, Top, Bottom): about a level axis for the third
// and fourth items, mirrored for the second and fourth.
struct TurnWay {
  bool level = false;
  bool mirrored = false;
};
inline TurnWay TurnWayOf(float item) { return {item > 1.5f, (item > 0.5f && item < 1.5f) || item > 2.5f}; }

// TurnWay as the weights TurnFrame works with: a Setup keeps these rather than
// a TurnWay, so that its loops over pixels hold no conditions the same for
// every pixel (see TurnFrame).
struct TurnWeights {
  float swapped = 0.0f;  // 1 about a level axis, else 0
  float sign = 1.0f;     // -1 mirrored, else 1
  TurnWeights() = default;
  TurnWeights(bool level, bool mirrored) : swapped(level ? 1.0f : 0.0f), sign(mirrored ? -1.0f : 1.0f) {}
  explicit TurnWeights(TurnWay way) : TurnWeights(way.level, way.mirrored) {}
};

// A pixel as seen by a rotation about an upright axis. Rotations about a level
// axis swap the two screen axes first; rotations the other way mirror x.
struct TurnFrame {
  Vec2 point;  // the pixel, centred, in picture-height units
  Vec2 half;   // half the picture's extent along each axis
  bool level = false;
  bool mirrored = false;
  float swapped = 0.0f;  // 1 where the axes swap, else 0
  float sign = 1.0f;     // -1 where x is mirrored
  // Written with products and sums where a select would take a per-pixel value on a condition the same
  // for every pixel (the weights are 0 and 1, so the values are the same): GCC vectorises a loop over
  // pixels only when its selects are on conditions worked out per pixel.
  TurnFrame(Vec2 uv, float aspect, TurnWeights way) : swapped(way.swapped), sign(way.sign) {
    level = swapped > 0.5f;
    mirrored = sign < 0.0f;
    const Vec2 centred{(uv.x - 0.5f) * aspect, uv.y - 0.5f};
    point = Swap(centred);
    point.x *= sign;
    const Vec2 halfFrame{0.5f * aspect, 0.5f};
    half = Swap(halfFrame);
  }
  TurnFrame(Vec2 uv, float aspect, bool levelAxis, bool mirror) : TurnFrame(uv, aspect, TurnWeights(levelAxis, mirror)) {}
  TurnFrame(Vec2 uv, float aspect, TurnWay way) : TurnFrame(uv, aspect, way.level, way.mirrored) {}
  // Normalised picture coordinates of a point of a face given in this frame.
  Vec2 ToPicture(Vec2 face) const { return Swap(Vec2{(1.0f - sign) * 0.5f + face.x * sign, face.y}); }

 private:
  // p with its axes swapped where the turn is about a level axis.
  Vec2 Swap(Vec2 p) const {
    const float kept = 1.0f - swapped;
    return {p.x * kept + p.y * swapped, p.x * swapped + p.y * kept};
  }
};

// The extent in uv of a flat shape with corners `corners`, as the eye at
// (0, 0, eye) sees them: x and y as TurnFrame::point gives them for `way`.
// False where a corner is not in front of the eye: no extent holds the shape.
inline bool SeenExtent(const Vec3* corners, int count, float eye, float aspect, TurnWeights way, Vec2* lo, Vec2* hi) {
  *lo = Vec2{1e30f, 1e30f};
  *hi = Vec2{-1e30f, -1e30f};
  for (int i = 0; i < count; ++i) {
    const Vec3 c = corners[i];
    if (!(c.z < eye - 1e-3f)) return false;
    const float x = c.x * eye / (eye - c.z) * way.sign, y = c.y * eye / (eye - c.z);
    // Back from the turned frame: unmirrored, then the axes swapped back.
    const Vec2 centred = way.swapped > 0.5f ? Vec2{y, x} : Vec2{x, y};
    const Vec2 uv{centred.x / aspect + 0.5f, centred.y + 0.5f};
    *lo = Vec2{Min(lo->x, uv.x), Min(lo->y, uv.y)};
    *hi = Vec2{Max(hi->x, uv.x), Max(hi->y, uv.y)};
  }
  return true;
}

#if defined(__SSE2__)
// TurnFrame for four pixels (u, v) of a row, with TurnFrame's sums and
// products, so that each lane is what TurnFrame gives; `sign` may differ
// from lane to lane.
struct TurnLanes {
  F4 x = 0.0f, y = 0.0f;  // the point, as TurnFrame::point
  float swapped = 0.0f;
  F4 sign = 1.0f;

  TurnLanes(F4 u, float v, float aspect, float swap, F4 mirror) : swapped(swap), sign(mirror) {
    const float kept = 1.0f - swapped, cy = v - 0.5f;
    const F4 cx = (u - 0.5f) * aspect;
    x = (cx * kept + cy * swapped) * sign;
    y = cx * swapped + cy * kept;
  }
  TurnLanes(F4 u, float v, float aspect, TurnWeights way) : TurnLanes(u, v, aspect, way.swapped, way.sign) {}
  // As TurnFrame::ToPicture: writes the picture's x and y of four faces.
  void ToPicture(F4 faceX, F4 faceY, F4* px, F4* py) const {
    const F4 across = (F4(1.0f) - sign) * 0.5f + faceX * sign;
    const float kept = 1.0f - swapped;
    *px = across * kept + faceY * swapped;
    *py = across * swapped + faceY * kept;
  }
};
#endif

// TurnWayOf and TurnFrame in GLSL, for the bodies that use them (GlslText.h):
//   Turn turn = turnFor(uv, DIRECTION);  ...  sampleA(turnToPicture(turn, face))
inline constexpr char kSpaceGlsl[] = R"(
struct Turn {
  vec2 point;
  vec2 halfExtent;
  bool level;
  bool mirrored;
};
Turn turnFor(vec2 uv, float item) {
  Turn turn;
  turn.level = item > 1.5;
  turn.mirrored = (item > 0.5 && item < 1.5) || item > 2.5;
  turnFrame(uv, turn.level, turn.mirrored, turn.point, turn.halfExtent);
  return turn;
}
vec2 turnToPicture(Turn turn, vec2 face) { return turnedToPicture(face, turn.level, turn.mirrored); }
)";

}  // namespace Transitions
