// Vector and scalar helpers of the transition functions.
//
// Each helper mirrors a function of the GLSL prelude (kPrelude in
// GlslProgram.cpp) with the same formula, so that the CPU function of a
// transition reads like its fragment shader and both give the same numbers:
// Mix is GLSL mix, Ramp is the prelude's ramp, Hash is hash3, and so on.
// Helpers that GLSL leaves undefined at some inputs (smoothstep with equal
// edges, atan(0, 0)) are written so both sides agree there too.
#pragma once

#include <cmath>

namespace Transitions {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

// A colour in logical order, whatever the channel order of the frame it came from.
struct Vec4 {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

inline Vec2 operator+(Vec2 p, Vec2 q) { return {p.x + q.x, p.y + q.y}; }
inline Vec2 operator-(Vec2 p, Vec2 q) { return {p.x - q.x, p.y - q.y}; }
inline Vec2 operator*(Vec2 p, Vec2 q) { return {p.x * q.x, p.y * q.y}; }
inline Vec2 operator*(Vec2 p, float s) { return {p.x * s, p.y * s}; }
inline Vec2 operator/(Vec2 p, Vec2 q) { return {p.x / q.x, p.y / q.y}; }

inline Vec4 operator+(Vec4 c, Vec4 d) { return {c.r + d.r, c.g + d.g, c.b + d.b, c.a + d.a}; }
inline Vec4 operator-(Vec4 c, Vec4 d) { return {c.r - d.r, c.g - d.g, c.b - d.b, c.a - d.a}; }
inline Vec4 operator*(Vec4 c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }

inline float Dot(Vec2 p, Vec2 q) { return p.x * q.x + p.y * q.y; }
inline float Length(Vec2 p) { return std::sqrt(Dot(p, p)); }

// GLSL clamp; a NaN argument gives `lo`, so a NaN coordinate can never index memory.
inline float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
inline float Min(float p, float q) { return p < q ? p : q; }
inline float Max(float p, float q) { return p > q ? p : q; }
inline float Abs(float v) { return std::fabs(v); }
inline float Floor(float v) { return std::floor(v); }
inline float Fract(float v) { return v - std::floor(v); }

// GLSL mix: x * (1 - t) + y * t, exact at t = 0 and t = 1.
inline float Mix(float x, float y, float t) { return x * (1.0f - t) + y * t; }
inline Vec2 Mix(Vec2 p, Vec2 q, float t) { return {Mix(p.x, q.x, t), Mix(p.y, q.y, t)}; }
inline Vec4 Mix(Vec4 c, Vec4 d, float t) {
  return {Mix(c.r, d.r, t), Mix(c.g, d.g, t), Mix(c.b, d.b, t), Mix(c.a, d.a, t)};
}

// Smooth step from 0 at e0 to 1 at e1; a step at e0 when the edges meet.
// (GLSL's smoothstep is undefined for e0 >= e1; the prelude's ramp is not.)
inline float Ramp(float e0, float e1, float x) {
  if (e1 <= e0) return x >= e0 ? 1.0f : 0.0f;
  const float t = Clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Coverage of a pixel by the side of an edge it lies on: `d` is the signed
// distance to the edge (positive inside), `w` the width of the soft zone.
inline float Edge(float d, float w) { return Ramp(-0.5f * w, 0.5f * w, d); }

// Coverage of the interval [lo, hi] at position x with soft edges of width w;
// an interval narrower than w never covers fully, an empty one not at all.
inline float IntervalCoverage(float x, float lo, float hi, float w) {
  if (hi <= lo) return 0.0f;
  return Min(Min(Edge(x - lo, w), Edge(hi - x, w)), (hi - lo) / w);
}

// Rotation by `angle` radians (clockwise on screen, where y points down).
inline Vec2 Rotate(Vec2 p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Angle of p in radians from the upward direction, clockwise, in (-pi, pi];
// 0 for the zero vector.
inline float ClockAngle(Vec2 p) {
  if (p.x == 0.0f && p.y == 0.0f) return 0.0f;
  return std::atan2(p.x, -p.y);
}

// a mod b for b > 0, corrected so the result lies in [0, b) even when the
// division is not exactly rounded (as on some GPUs).
inline float ModPositive(float a, float b) {
  float r = a - b * std::floor(a / b);
  if (r < 0.0f) r += b;
  if (r >= b) r -= b;
  return r;
}

// Permutation of 0..288 by (34x + 1)x mod 289; exact in 32-bit floats.
inline float Permute(float x) { return ModPositive((34.0f * x + 1.0f) * x, 289.0f); }

// Pseudo-random number in [0, 1) for integer cell coordinates and a seed, the
// same on the CPU and on any GPU because every step is exact.
inline float Hash(float i, float j, float seed) {
  const float h = Permute(Permute(Permute(ModPositive(i, 289.0f)) + ModPositive(j, 289.0f)) +
                          ModPositive(seed, 289.0f));
  return h / 289.0f;
}

// Index of the cell of `count` equal cells across `size` pixels that holds
// pixel `index`; never off by one at a cell boundary, whatever the rounding.
inline float CellIndex(float index, float count, float size) {
  return std::floor((index * count + 0.5f) / size);
}

// Timing curves of the pop-up "Curve": 0 linear, 1 ease in, 2 ease out,
// 3 ease in and out, 4 smooth. Every curve maps 0 to 0 and 1 to 1 exactly.
inline float Ease(float t, float curve) {
  if (curve < 0.5f) return t;
  if (curve < 1.5f) return t * t;
  if (curve < 2.5f) return 1.0f - (1.0f - t) * (1.0f - t);
  if (curve < 3.5f) return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
  return t * t * (3.0f - 2.0f * t);
}

// Bump that is 0 at both ends of the transition and 1 in the middle.
inline float Bump(float t) { return 4.0f * t * (1.0f - t); }

// Rec. 709 luma of a colour.
inline float Luma(Vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// The colour with its RGB scaled and its alpha kept.
inline Vec4 ScaleRgb(Vec4 c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

inline constexpr float kPi = 3.14159265358979f;

}  // namespace Transitions
