// Dissolves: every pixel of the output mixes the same pixel of the inputs.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Dissolves.h"

#include <cmath>

#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

constexpr const char* kKeySources[] = {"Outgoing", "Incoming"};

// Both pictures mixed, on a choice of timing curves.
struct CrossDissolve {
  static constexpr ParamSpec kParams[] = {
      Popup("Curve", 0, kCurves, kCurveTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Linear", {}},
      {"Ease In and Out", {{"Curve", 3}}},
      {"Smooth", {{"Curve", 4}}},
  };

  static float UniformWeight(const ShadeConstants& k) { return Ease(k.progress, k.prm[SlotOf(kParams, "Curve")]); }
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    return Mix(s.A(), s.B(), UniformWeight(k));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  return mix(curA(), curB(), ease(progress, CURVE));
}
)";
};

// Out to an opaque colour, hold it, in from it.
struct DipToColor {
  static constexpr ParamSpec kParams[] = {
      Color("Color", 0.0f, 0.0f, 0.0f, "The color the picture dips through."),
      Slider("Hold", 0.1f, 0.0f, 0.8f, "Share of the transition the color is held on its own."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Dip to Black", {}},
      {"Dip to White", {{"Color", 1.0f, 1.0f, 1.0f}}},
      {"Long Black Hold", {{"Hold", 0.5f}}},
  };

  // Out from the first picture, the colour alone, or in to the second one.
  static UniformWeights Weights(const ShadeConstants& k) {
    const Vec4 colour = k.OpaqueColor(SlotOf(kParams, "Color"));
    const float halfTime = 0.5f * (1.0f - k.prm[SlotOf(kParams, "Hold")]);
    const float p = k.progress;
    if (p < halfTime) {
      const float t = Clamp(p / halfTime, 0.0f, 1.0f);
      return {1.0f - t, 0.0f, t, colour};
    }
    if (p > 1.0f - halfTime) {
      const float t = Clamp((p - (1.0f - halfTime)) / halfTime, 0.0f, 1.0f);
      return {0.0f, t, 1.0f - t, colour};
    }
    return {0.0f, 0.0f, 1.0f, colour};
  }
  static UniformWeights PrepareShading(const ShadeConstants& k) { return Weights(k); }
  // An input without a share is not read.
  static Vec4 Shade(const UniformWeights& w, Vec2, Vec2, const auto& s) {
    Vec4 sum = w.tint * w.colour;
    if (w.a > 0.0f) sum = s.A() * w.a + sum;
    if (w.b > 0.0f) sum = sum + s.B() * w.b;
    return sum;
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec4 colour = vec4(COLOR, 1.0);
  float halfTime = 0.5 * (1.0 - HOLD);
  float p = progress;
  if (p < halfTime) return mix(curA(), colour, clamp(p / halfTime, 0.0, 1.0));
  if (p > 1.0 - halfTime) return mix(colour, curB(), clamp((p - (1.0 - halfTime)) / halfTime, 0.0, 1.0));
  return colour;
}
)";
};

// Both pictures added, each at full strength for part of the transition.
struct AdditiveDissolve {
  static constexpr ParamSpec kParams[] = {
      Slider("Overlap", 1.0f, 0.0f, 1.0f,
             "How long both pictures stay at full strength together: 0 is a plain dissolve."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Full Overlap", {}},
      {"Gentle", {{"Overlap", 0.5f}}},
  };

  static UniformWeights Weights(const ShadeConstants& k) {
    const float reach = 1.0f - 0.5f * k.prm[SlotOf(kParams, "Overlap")];
    return {Clamp((1.0f - k.progress) / reach, 0.0f, 1.0f), Clamp(k.progress / reach, 0.0f, 1.0f), 0.0f, {}};
  }
  static UniformWeights PrepareShading(const ShadeConstants& k) { return Weights(k); }
  static Vec4 Shade(const UniformWeights& w, Vec2, Vec2, const auto& s) {
    const Vec4 sum = s.A() * w.a + s.B() * w.b;
    return {sum.r, sum.g, sum.b, Min(sum.a, 1.0f)};
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float reach = 1.0 - 0.5 * OVERLAP;
  float weightA = clamp((1.0 - progress) / reach, 0.0, 1.0);
  float weightB = clamp(progress / reach, 0.0, 1.0);
  vec4 sum = curA() * weightA + curB() * weightB;
  return vec4(sum.rgb, min(sum.a, 1.0));
}
)";
};

// Mix in linear light, as light from two projectors adds up.
struct FilmDissolve {
  static constexpr ParamSpec kParams[] = {
      Slider("Gamma", 2.2f, 1.0f, 3.0f, "Gamma of the pictures; the mix happens in linear light."),
      Popup("Curve", 0, kCurves, kCurveTip),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Film", {}},
      {"Video Gamma 2.4", {{"Gamma", 2.4f}}},
      {"Smooth Film", {{"Curve", 4}}},
  };

  static ChannelMix Mixing(const ShadeConstants& k) { return {Ease(k.progress, k.prm[SlotOf(kParams, "Curve")])}; }
  static float Gamma(const ShadeConstants& k) { return k.prm[SlotOf(kParams, "Gamma")]; }
  static float ToMixSpace(const ShadeConstants& k, float v) { return std::pow(Max(v, 0.0f), Gamma(k)); }
  static float FromMixSpace(const ShadeConstants& k, float v) { return std::pow(v, 1.0f / Gamma(k)); }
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
  float gamma = GAMMA;
  float t = ease(progress, CURVE);
  vec4 a = curA();
  vec4 b = curB();
  vec3 linearMix = mix(pow(max(a.rgb, 0.0), vec3(gamma)), pow(max(b.rgb, 0.0), vec3(gamma)), t);
  return vec4(pow(linearMix, vec3(1.0 / gamma)), mix(a.a, b.a, t));
}
)";
};

// The incoming picture appears through the dark parts of a key picture first.
struct LumaDissolve {
  static constexpr ParamSpec kParams[] = {
      Popup("Key", 0, kKeySources, "The picture whose brightness decides where the change starts."),
      Checkbox("Invert", false, "Start with the bright parts instead of the dark ones."),
      Slider("Softness", 0.1f, 0.0f, 0.5f, "Range of brightness that changes over at once."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Shadows First", {}},
      {"Highlights First", {{"Invert", 1}}},
      {"Hard Key", {{"Softness", 0.0f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    const Vec4 a = s.A(), b = s.B();
    float key = Clamp(Luma(k.prm[SlotOf(kParams, "Key")] < 0.5f ? a : b), 0.0f, 1.0f);
    if (k.prm[SlotOf(kParams, "Invert")] > 0.5f) key = 1.0f - key;
    const float soft = k.prm[SlotOf(kParams, "Softness")];
    const float threshold = k.progress * (1.0f + 2.0f * soft) - soft;
    const float reveal = 1.0f - Ramp(threshold - soft, threshold + soft, key);
    return Mix(a, b, reveal);
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec4 a = curA();
  vec4 b = curB();
  float key = clamp(luma(KEY < 0.5 ? a : b), 0.0, 1.0);
  if (INVERT > 0.5) key = 1.0 - key;
  float soft = SOFTNESS;
  float threshold = progress * (1.0 + 2.0 * soft) - soft;
  float reveal = 1.0 - ramp(threshold - soft, threshold + soft, key);
  return mix(a, b, reveal);
}
)";
};

// The outgoing picture leaves a trail of its earlier frames while it
// dissolves. Frames the host cannot give are left out of the trail, so
// without any the effect is a plain dissolve.
struct EchoDissolve {
  static constexpr ParamSpec kParams[] = {
      Slider("Echoes", 3.0f, 1.0f, 3.0f, "How many earlier frames trail behind the outgoing picture."),
      Slider("Spacing", 2.0f, 1.0f, 10.0f, "Frames between one echo and the next."),
      Slider("Decay", 0.6f, 0.1f, 1.0f, "Strength of each echo relative to the one before it."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Trail", {}},
      {"Long Trail", {{"Spacing", 5.0f}, {"Decay", 0.8f}}},
      {"Single Echo", {{"Echoes", 1.0f}}},
  };

  static int EchoCount(const float* prm) {
    return static_cast<int>(Clamp(std::floor(prm[SlotOf(kParams, "Echoes")] + 0.5f), 1.0f, 3.0f));
  }
  static FrameRequest RequestFrames(const float* prm) {
    FrameRequest request;
    request.count = EchoCount(prm);
    const int spacing = static_cast<int>(Clamp(std::floor(prm[SlotOf(kParams, "Spacing")] + 0.5f), 1.0f, 30.0f));
    for (int i = 0; i < request.count; ++i) request.offsets[i] = -(i + 1) * spacing;
    return request;
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const float echoes = Clamp(std::floor(k.prm[SlotOf(kParams, "Echoes")] + 0.5f), 1.0f, 3.0f);
    Vec4 sum = s.A();
    float total = 1.0f;
    float weight = k.progress;
    for (int i = 0; i < kMaxExtraFrames; ++i) {
      weight *= k.prm[SlotOf(kParams, "Decay")];
      if (static_cast<float>(i) < echoes && k.hasExtra[i]) {
        sum = sum + s.Extra(i, uv) * weight;
        total += weight;
      }
    }
    return Mix(sum * (1.0f / total), s.B(), Ease(k.progress, 4.0f));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float echoes = clamp(floor(ECHOES + 0.5), 1.0, 3.0);
  vec4 sum = curA();
  float total = 1.0;
  float weight = progress;
  weight *= DECAY;
  if (0.0 < echoes && hasExtra[0] > 0.5) { sum += sampleExtra0(uv) * weight; total += weight; }
  weight *= DECAY;
  if (1.0 < echoes && hasExtra[1] > 0.5) { sum += sampleExtra1(uv) * weight; total += weight; }
  weight *= DECAY;
  if (2.0 < echoes && hasExtra[2] > 0.5) { sum += sampleExtra2(uv) * weight; total += weight; }
  return mix(sum * (1.0 / total), curB(), ease(progress, 4.0));
}
)";
};

}  // namespace

const TransitionDefinition kCrossDissolve = MakeDefinition<CrossDissolve>();
const TransitionDefinition kDipToColor = MakeDefinition<DipToColor>();
const TransitionDefinition kAdditiveDissolve = MakeDefinition<AdditiveDissolve>();
const TransitionDefinition kFilmDissolve = MakeDefinition<FilmDissolve>();
const TransitionDefinition kLumaDissolve = MakeDefinition<LumaDissolve>();
const TransitionDefinition kEchoDissolve = MakeDefinition<EchoDissolve>();

}  // namespace Transitions
