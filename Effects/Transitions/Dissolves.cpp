// Dissolves: every pixel of the output mixes the same pixel of the inputs.
#include <cmath>

#include "Effects/Transitions/TransitionFunctions.h"

namespace Transitions {
namespace {

// prm: 0 curve.
struct CrossDissolve {
  static float UniformWeight(const ShadeConstants& k) { return Ease(k.progress, k.prm[0]); }
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    return Mix(s.A(), s.B(), UniformWeight(k));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  return mix(curA(), curB(), ease(progress, prm[0]));
}
)";
};

// Out to an opaque colour, hold it, in from it. prm: 0-2 colour, 3 hold.
struct DipToColor {
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    const Vec4 colour{k.prm[0], k.prm[1], k.prm[2], 1.0f};
    const float halfTime = 0.5f * (1.0f - k.prm[3]);
    const float p = k.progress;
    if (p < halfTime) return Mix(s.A(), colour, Clamp(p / halfTime, 0.0f, 1.0f));
    if (p > 1.0f - halfTime) return Mix(colour, s.B(), Clamp((p - (1.0f - halfTime)) / halfTime, 0.0f, 1.0f));
    return colour;
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec4 colour = vec4(prm[0], prm[1], prm[2], 1.0);
  float halfTime = 0.5 * (1.0 - prm[3]);
  float p = progress;
  if (p < halfTime) return mix(curA(), colour, clamp(p / halfTime, 0.0, 1.0));
  if (p > 1.0 - halfTime) return mix(colour, curB(), clamp((p - (1.0 - halfTime)) / halfTime, 0.0, 1.0));
  return colour;
}
)";
};

// Both pictures added, each at full strength for part of the transition.
// prm: 0 overlap (0 = plain dissolve, 1 = both at full strength mid-way).
struct AdditiveDissolve {
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    const float reach = 1.0f - 0.5f * k.prm[0];
    const float weightA = Clamp((1.0f - k.progress) / reach, 0.0f, 1.0f);
    const float weightB = Clamp(k.progress / reach, 0.0f, 1.0f);
    const Vec4 sum = s.A() * weightA + s.B() * weightB;
    return {sum.r, sum.g, sum.b, Min(sum.a, 1.0f)};
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float reach = 1.0 - 0.5 * prm[0];
  float weightA = clamp((1.0 - progress) / reach, 0.0, 1.0);
  float weightB = clamp(progress / reach, 0.0, 1.0);
  vec4 sum = curA() * weightA + curB() * weightB;
  return vec4(sum.rgb, min(sum.a, 1.0));
}
)";
};

// Mix in linear light, as light from two projectors adds up. prm: 0 gamma, 1 curve.
struct FilmDissolve {
  static ChannelMix Mixing(const ShadeConstants& k) { return {Ease(k.progress, k.prm[1])}; }
  static float ToMixSpace(const ShadeConstants& k, float v) { return std::pow(Max(v, 0.0f), k.prm[0]); }
  static float FromMixSpace(const ShadeConstants& k, float v) { return std::pow(v, 1.0f / k.prm[0]); }
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    const float t = Mixing(k).weight;
    const Vec4 a = s.A(), b = s.B();
    auto channel = [&](float x, float y) {
      return FromMixSpace(k, Mix(ToMixSpace(k, x), ToMixSpace(k, y), t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), Mix(a.a, b.a, t)};
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float gamma = prm[0];
  float t = ease(progress, prm[1]);
  vec4 a = curA();
  vec4 b = curB();
  vec3 linearMix = mix(pow(max(a.rgb, 0.0), vec3(gamma)), pow(max(b.rgb, 0.0), vec3(gamma)), t);
  return vec4(pow(linearMix, vec3(1.0 / gamma)), mix(a.a, b.a, t));
}
)";
};

// The incoming picture appears through the dark parts of a key picture first.
// prm: 0 key source (0 outgoing, 1 incoming), 1 invert, 2 softness.
struct LumaDissolve {
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    const Vec4 a = s.A(), b = s.B();
    float key = Clamp(Luma(k.prm[0] < 0.5f ? a : b), 0.0f, 1.0f);
    if (k.prm[1] > 0.5f) key = 1.0f - key;
    const float soft = k.prm[2];
    const float threshold = k.progress * (1.0f + 2.0f * soft) - soft;
    const float reveal = 1.0f - Ramp(threshold - soft, threshold + soft, key);
    return Mix(a, b, reveal);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec4 a = curA();
  vec4 b = curB();
  float key = clamp(luma(prm[0] < 0.5 ? a : b), 0.0, 1.0);
  if (prm[1] > 0.5) key = 1.0 - key;
  float soft = prm[2];
  float threshold = progress * (1.0 + 2.0 * soft) - soft;
  float reveal = 1.0 - ramp(threshold - soft, threshold + soft, key);
  return mix(a, b, reveal);
}
)";
};

// The outgoing picture leaves a trail of its earlier frames while it
// dissolves. Frames the host cannot give are left out of the trail, so
// without any the effect is a plain dissolve. prm: 0 echoes, 1 spacing in
// frames, 2 decay.
struct EchoDissolve {
  static int EchoCount(const float* prm) { return static_cast<int>(Clamp(std::floor(prm[0] + 0.5f), 1.0f, 3.0f)); }
  static FrameRequest RequestFrames(const float* prm) {
    FrameRequest request;
    request.count = EchoCount(prm);
    const int spacing = static_cast<int>(Clamp(std::floor(prm[1] + 0.5f), 1.0f, 30.0f));
    for (int i = 0; i < request.count; ++i) request.offsets[i] = -(i + 1) * spacing;
    return request;
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float echoes = Clamp(std::floor(k.prm[0] + 0.5f), 1.0f, 3.0f);
    Vec4 sum = s.A();
    float total = 1.0f;
    float weight = k.progress;
    for (int i = 0; i < kMaxExtraFrames; ++i) {
      weight *= k.prm[2];
      if (static_cast<float>(i) < echoes && k.hasExtra[i]) {
        sum = sum + s.Extra(i, uv) * weight;
        total += weight;
      }
    }
    return Mix(sum * (1.0f / total), s.B(), Ease(k.progress, 4.0f));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float echoes = clamp(floor(prm[0] + 0.5), 1.0, 3.0);
  vec4 sum = curA();
  float total = 1.0;
  float weight = progress;
  weight *= prm[2];
  if (0.0 < echoes && hasExtra[0] > 0.5) { sum += sampleExtra0(uv) * weight; total += weight; }
  weight *= prm[2];
  if (1.0 < echoes && hasExtra[1] > 0.5) { sum += sampleExtra1(uv) * weight; total += weight; }
  weight *= prm[2];
  if (2.0 < echoes && hasExtra[2] > 0.5) { sum += sampleExtra2(uv) * weight; total += weight; }
  return mix(sum * (1.0 / total), curB(), ease(progress, 4.0));
}
)";
};

}  // namespace

const TransitionCode kCrossDissolveCode = MakeCode<CrossDissolve>();
const TransitionCode kDipToColorCode = MakeCode<DipToColor>();
const TransitionCode kAdditiveDissolveCode = MakeCode<AdditiveDissolve>();
const TransitionCode kFilmDissolveCode = MakeCode<FilmDissolve>();
const TransitionCode kLumaDissolveCode = MakeCode<LumaDissolve>();
const TransitionCode kEchoDissolveCode = MakeCode<EchoDissolve>();

}  // namespace Transitions
