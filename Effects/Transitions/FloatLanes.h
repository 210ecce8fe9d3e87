// Four floats worked on at once (SSE), with the operators and the helpers of
// ShadingMath.h that the per-row forms of the looks use (LayerRows.h). Each
// helper gives, lane by lane, exactly what its scalar namesake gives, NaNs
// included, so that a row worked out four pixels at a time matches the same
// row worked out a pixel at a time.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace Transitions {

// Four lanes of floats.
struct F4 {
  __m128 v;
  F4(__m128 lanes) : v(lanes) {}
  F4(float s) : v(_mm_set1_ps(s)) {}  // the same in every lane
};
// Four lanes of comparison results: all ones or all zeros.
struct Mask4 {
  __m128 v;
};

inline F4 operator+(F4 p, F4 q) { return _mm_add_ps(p.v, q.v); }
inline F4 operator-(F4 p, F4 q) { return _mm_sub_ps(p.v, q.v); }
inline F4 operator*(F4 p, F4 q) { return _mm_mul_ps(p.v, q.v); }
inline F4 operator/(F4 p, F4 q) { return _mm_div_ps(p.v, q.v); }
inline F4 operator-(F4 p) { return _mm_xor_ps(p.v, _mm_set1_ps(-0.0f)); }
inline Mask4 operator>(F4 p, F4 q) { return {_mm_cmpgt_ps(p.v, q.v)}; }
inline Mask4 operator<(F4 p, F4 q) { return {_mm_cmplt_ps(p.v, q.v)}; }
inline Mask4 operator>=(F4 p, F4 q) { return {_mm_cmpge_ps(p.v, q.v)}; }
inline Mask4 operator<=(F4 p, F4 q) { return {_mm_cmple_ps(p.v, q.v)}; }
inline Mask4 operator&(Mask4 p, Mask4 q) { return {_mm_and_ps(p.v, q.v)}; }
inline Mask4 operator|(Mask4 p, Mask4 q) { return {_mm_or_ps(p.v, q.v)}; }
inline Mask4 Not(Mask4 p) { return {_mm_xor_ps(p.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
// Whether every lane of p is set.
inline bool All(Mask4 p) { return _mm_movemask_ps(p.v) == 15; }

// As Min, Max, Abs and `mask ? p : q` of ShadingMath.h.
inline F4 Min(F4 p, F4 q) { return _mm_min_ps(p.v, q.v); }
inline F4 Max(F4 p, F4 q) { return _mm_max_ps(p.v, q.v); }
inline F4 Abs(F4 p) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), p.v); }
inline F4 Select(Mask4 mask, F4 p, F4 q) { return _mm_or_ps(_mm_and_ps(mask.v, p.v), _mm_andnot_ps(mask.v, q.v)); }
inline F4 Clamp(F4 p, float lo, float hi) { return Min(Max(p, lo), hi); }
// As Ramp: the smooth step from e0 to e1.
inline F4 Ramp(float e0, float e1, F4 x) {
  if (e1 <= e0) return Select(x >= e0, 1.0f, 0.0f);
  const F4 t = Clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (F4(3.0f) - t * 2.0f);
}
// Edge(d, 1.0f): the coverage of an edge one pixel wide at signed distance d.
inline F4 Edge1(F4 d) {
  const F4 t = Min(Max(d + 0.5f, 0.0f), 1.0f);
  return t * t * (F4(3.0f) - t * 2.0f);
}

inline void Store(F4 p, float* to) { _mm_storeu_ps(to, p.v); }

}  // namespace Transitions
#endif
