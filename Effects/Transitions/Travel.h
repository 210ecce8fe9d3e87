// Where a pixel lies relative to a picture that moves along one of the four
// directions of the pop-up "Direction" (kDirections): shared by the
// transitions that move pictures across the frame. The first three helpers
// mirror the prelude functions of the same names (GlslProgram.cpp); the
// others come with their GLSL text, kTravelGlsl.
#pragma once

#include "Effects/Transitions/FloatLanes.h"
#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

// The pop-up "Direction" (left, right, up, down) as the motion's unit vector.
inline Vec2 DirectionVector(float direction) {
  if (direction < 0.5f) return {-1.0f, 0.0f};
  if (direction < 1.5f) return {1.0f, 0.0f};
  if (direction < 2.5f) return {0.0f, -1.0f};
  return {0.0f, 1.0f};
}

// Distance in pixels from q (normalised position in a picture moving along
// `direction`) to the picture's trailing edge; positive inside the picture.
inline float InsideTrailing(Vec2 q, Vec2 direction, Vec2 size) {
  if (direction.x > 0.5f) return q.x * size.x;
  if (direction.x < -0.5f) return (1.0f - q.x) * size.x;
  if (direction.y > 0.5f) return q.y * size.y;
  return (1.0f - q.y) * size.y;
}
// The same from the picture's leading edge.
inline float InsideLeading(Vec2 q, Vec2 direction, Vec2 size) {
  return InsideTrailing(Vec2{1.0f, 1.0f} - q, direction, size);
}

// Where a pixel lies along the motion `direction` (a unit axis vector): 0 at
// the edge the motion starts from, 1 at the edge it heads for.
inline float AlongMotion(Vec2 uv, Vec2 direction) {
  return Dot(uv, direction) + (direction.x + direction.y < 0.0f ? 1.0f : 0.0f);
}
// uv with its position along the motion replaced by `along`.
inline Vec2 WithAlong(Vec2 uv, Vec2 direction, float along) {
  const float c = direction.x + direction.y < 0.0f ? 1.0f - along : along;
  return Abs(direction.x) > 0.5f ? Vec2{c, uv.y} : Vec2{uv.x, c};
}
// The frame's extent in pixels along the motion, and across it.
inline float ExtentAlong(Vec2 direction, Vec2 size) { return Abs(direction.x) * size.x + Abs(direction.y) * size.y; }
inline float ExtentAcross(Vec2 direction, Vec2 size) { return Abs(direction.y) * size.x + Abs(direction.x) * size.y; }

#if defined(__SSE2__)
// AlongMotion and WithAlong for four pixels of a row at (u, v).
inline F4 AlongMotion(F4 u, float v, Vec2 direction) {
  return u * direction.x + v * direction.y + (direction.x + direction.y < 0.0f ? 1.0f : 0.0f);
}
inline void WithAlong(F4 u, F4 v, Vec2 direction, F4 along, F4* x, F4* y) {
  const F4 c = direction.x + direction.y < 0.0f ? F4(1.0f) - along : along;
  const bool across = Abs(direction.x) > 0.5f;
  *x = across ? c : u;
  *y = across ? v : c;
}
#endif

// The four helpers above in GLSL, for the bodies that use them (GlslText.h).
inline constexpr char kTravelGlsl[] = R"(
float alongMotion(vec2 uv, vec2 direction) {
  return dot(uv, direction) + (direction.x + direction.y < 0.0 ? 1.0 : 0.0);
}
vec2 withAlong(vec2 uv, vec2 direction, float along) {
  float c = direction.x + direction.y < 0.0 ? 1.0 - along : along;
  return abs(direction.x) > 0.5 ? vec2(c, uv.y) : vec2(uv.x, c);
}
float extentAlong(vec2 direction) { return abs(direction.x) * size.x + abs(direction.y) * size.y; }
float extentAcross(vec2 direction) { return abs(direction.y) * size.x + abs(direction.x) * size.y; }
)";

}  // namespace Transitions
