// Distortions: both pictures are sampled through the same moving distortion,
// which is strongest mid-way and vanishes at both ends.
#include <cmath>

#include "Effects/Transitions/TransitionFunctions.h"

namespace Transitions {
namespace {

// Rings running out from a centre. prm: 0-1 centre, 2 amplitude, 3 waves, 4 speed.
struct Ripple {
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 stretch{k.aspect, 1.0f};
    const Vec2 v = (uv - Vec2{k.prm[0], k.prm[1]}) * stretch;
    const float r = Length(v);
    const Vec2 outward = r > 1e-6f ? v * (1.0f / r) : Vec2{};
    const float wave = std::sin(2.0f * kPi * (k.prm[3] * r - k.prm[4] * k.progress));
    const Vec2 q = uv + outward * (k.prm[2] * Bump(k.progress) * wave) / stretch;
    return Mix(s.A(q), s.B(q), Ramp(0.2f, 0.8f, k.progress));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 stretch = vec2(aspect, 1.0);
  vec2 v = (uv - vec2(prm[0], prm[1])) * stretch;
  float r = length(v);
  vec2 outward = r > 1e-6 ? v * (1.0 / r) : vec2(0.0);
  float wave = sin(2.0 * PI * (prm[3] * r - prm[4] * progress));
  vec2 q = uv + outward * (prm[2] * bump(progress) * wave) / stretch;
  return mix(sampleA(q), sampleB(q), ramp(0.2, 0.8, progress));
}
)";
};

// A whirlpool that winds the outgoing picture up and unwinds the incoming one.
// prm: 0-1 centre, 2 twist (radians), 3 radius.
struct Swirl {
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 stretch{k.aspect, 1.0f};
    const Vec2 centre{k.prm[0], k.prm[1]};
    const Vec2 v = (uv - centre) * stretch;
    const float falloff = Clamp(1.0f - Length(v) / k.prm[3], 0.0f, 1.0f);
    const Vec2 q = centre + Rotate(v, k.prm[2] * Bump(k.progress) * falloff * falloff) / stretch;
    return Mix(s.A(q), s.B(q), Ramp(0.3f, 0.7f, k.progress));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 stretch = vec2(aspect, 1.0);
  vec2 centre = vec2(prm[0], prm[1]);
  vec2 v = (uv - centre) * stretch;
  float falloff = clamp(1.0 - length(v) / prm[3], 0.0, 1.0);
  vec2 q = centre + rotate2(v, prm[2] * bump(progress) * falloff * falloff) / stretch;
  return mix(sampleA(q), sampleB(q), ramp(0.3, 0.7, progress));
}
)";
};

// A mosaic whose square blocks grow to their largest mid-way, where the
// pictures change over. prm: 0 largest block (share of the height), 1 blend.
struct Pixelate {
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2 px, const auto& s) {
    const float block = std::floor(1.0f + Max(k.prm[0] * k.size.y - 1.0f, 0.0f) * Bump(k.progress));
    const Vec2 cell{std::floor((px.x + 0.5f) / block), std::floor((px.y + 0.5f) / block)};
    const Vec2 q = (cell + Vec2{0.5f, 0.5f}) * block / k.size;
    const float blend = 0.5f * k.prm[1];
    return Mix(s.A(q), s.B(q), Ramp(0.5f - blend, 0.5f + blend, k.progress));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float block = floor(1.0 + max(prm[0] * size.y - 1.0, 0.0) * bump(progress));
  vec2 cell = floor((px + 0.5) / block);
  vec2 q = (cell + vec2(0.5)) * block / size;
  float blend = 0.5 * prm[1];
  return mix(sampleA(q), sampleB(q), ramp(0.5 - blend, 0.5 + blend, progress));
}
)";
};

}  // namespace

const TransitionCode kRippleCode = MakeCode<Ripple>();
const TransitionCode kSwirlCode = MakeCode<Swirl>();
const TransitionCode kPixelateCode = MakeCode<Pixelate>();

}  // namespace Transitions
