// Light and blur: the change-over hides behind a blur or a burst of light.
#include <cmath>

#include "Effects/Transitions/TransitionFunctions.h"

namespace Transitions {
namespace {

// Dissolve through a blur. prm: 0 amount (share of the height), 1 which
// pictures blur (0 both, 1 outgoing, 2 incoming).
struct BlurDissolve {
  static BlurRadii Blur(const ShadeConstants& k) {
    const float most = k.prm[0] * k.size.y;
    const float p = k.progress;
    return {k.prm[1] < 0.5f ? most * Bump(p) : (k.prm[1] < 1.5f ? most * p : 0.0f),
            k.prm[1] < 0.5f ? most * Bump(p) : (k.prm[1] < 1.5f ? 0.0f : most * (1.0f - p))};
  }
  // A() and B() are the blurred pictures (see Blur).
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    return Mix(s.A(), s.B(), Ease(k.progress, 4.0f));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float most = prm[0] * size.y;
  float p = progress;
  float radiusA = prm[1] < 0.5 ? most * bump(p) : (prm[1] < 1.5 ? most * p : 0.0);
  float radiusB = prm[1] < 0.5 ? most * bump(p) : (prm[1] < 1.5 ? 0.0 : most * (1.0 - p));
  return mix(discBlurA(uv, radiusA), discBlurB(uv, radiusB), ease(p, 4.0));
}
)";
};

// A burst of coloured light covers the change-over.
// prm: 0-2 colour, 3 intensity, 4 length (share of the transition).
struct Flash {
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    const float length = k.prm[4];
    const float p = k.progress;
    const float light = k.prm[3] * (1.0f - Ramp(0.0f, 0.5f * length, Abs(p - 0.5f)));
    const Vec4 base = Mix(s.A(), s.B(), Ramp(0.5f - 0.125f * length, 0.5f + 0.125f * length, p));
    return {base.r + k.prm[0] * light, base.g + k.prm[1] * light, base.b + k.prm[2] * light, base.a};
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float len = prm[4];
  float p = progress;
  float light = prm[3] * (1.0 - ramp(0.0, 0.5 * len, abs(p - 0.5)));
  vec4 base = mix(curA(), curB(), ramp(0.5 - 0.125 * len, 0.5 + 0.125 * len, p));
  return vec4(base.rgb + vec3(prm[0], prm[1], prm[2]) * light, base.a);
}
)";
};

}  // namespace

const TransitionCode kBlurDissolveCode = MakeCode<BlurDissolve>();
const TransitionCode kFlashCode = MakeCode<Flash>();

}  // namespace Transitions
