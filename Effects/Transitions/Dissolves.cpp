// Dissolves: every pixel of the output mixes the same pixel of the inputs.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Dissolves.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Effects/Transitions/KeyedBytes.h"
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

// x^power for x >= 0 (0 for x below 1e-30), as exp2(power log2 x) from
// the float's exponent and short series for the rest: within a few parts in
// ten million of std::pow, in straight-line code the compiler runs on vectors.
inline float FastPow(float x, float power) {
  const float safe = x > 1e-30f ? x : 1.0f;
  // safe = m 2^e with m in [sqrt(1/2), sqrt(2)).
  const int bits = std::bit_cast<int>(safe) - 0x3F3504F3;
  const int e = bits >> 23;
  const float m = std::bit_cast<float>((bits & 0x7FFFFF) + 0x3F3504F3);
  // log2 m = 2 atanh(s) / ln 2 with s = (m - 1) / (m + 1), |s| < 0.172.
  const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
  const float log2m = s * (2.88539008f + s2 * (0.961796694f + s2 * (0.577078016f + s2 * 0.412198583f)));
  const float y = Clamp(power * (static_cast<float>(e) + log2m), -126.0f, 127.0f);
  // 2^y = 2^n 2^f with n the nearest whole number and |f| <= 1/2.
  const int n = static_cast<int>(y + 127.5f) - 127;
  const float f = (y - static_cast<float>(n)) * 0.693147181f;
  const float series =
      1.0f + f * (1.0f + f * (0.5f + f * (0.166666667f + f * (0.0416666667f + f * (0.00833333333f + f * 0.00138888889f)))));
  const float result = std::bit_cast<float>((n + 127) << 23) * series;
  return x > 1e-30f ? result : 0.0f;
}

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
  // Float frames with both inputs covering the output take whole rows: the
  // powers of a row's channels in one loop the compiler runs on vectors,
  // then alpha mixed plainly.
  static bool RowsApply(const ShadeConstants&, const CpuJob& job) { return CanMixFramesOfDepth(job, 16); }
  template <class Format>
  static void Rows(const ShadeConstants& k, const CpuJob& job, int begin, int end) {
    if constexpr (Format::kDepth == 16) {
      const int width = job.out.width;
      const float t = Mixing(k).weight, gamma = Gamma(k), inverse = 1.0f / gamma;
      std::vector<float> a(4 * static_cast<std::size_t>(width)), b(a.size()), out(a.size());
      for (int row = begin; row < end; ++row) {
        const int y = job.out.flipped ? job.out.height - 1 - row : row;
        Format::LoadRow(job.a.PictureRow(y), width, a.data());
        Format::LoadRow(job.b.PictureRow(y), width, b.data());
        for (int i = 0; i < 4 * width; ++i) {
          out[i] = FastPow(Mix(FastPow(Max(a[i], 0.0f), gamma), FastPow(Max(b[i], 0.0f), gamma), t), inverse);
        }
        for (int i = Format::kAlpha; i < 4 * width; i += 4) out[i] = Mix(a[i], b[i], t);
        Format::StoreRow(out.data(), width, job.out.base + row * job.out.span);
      }
    }
  }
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

  static bool KeyFromB(const ShadeConstants& k) { return k.prm[SlotOf(kParams, "Key")] >= 0.5f; }
  // Share of the incoming picture where the key picture's luma is `luma`.
  static float Reveal(const ShadeConstants& k, float luma) {
    float key = Clamp(luma, 0.0f, 1.0f);
    if (k.prm[SlotOf(kParams, "Invert")] > 0.5f) key = 1.0f - key;
    const float soft = k.prm[SlotOf(kParams, "Softness")];
    const float threshold = k.progress * (1.0f + 2.0f * soft) - soft;
    return 1.0f - Ramp(threshold - soft, threshold + soft, key);
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2, const auto& s) {
    const Vec4 a = s.A(), b = s.B();
    return Mix(a, b, Reveal(k, Luma(KeyFromB(k) ? b : a)));
  }
  // The share depends on the key's luma alone: 8-bit frames look it up.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    return RenderLumaKeyed<Format>(job, KeyFromB(job.k), [&job](float luma) {
      const float reveal = Reveal(job.k, luma);
      return Vec4{reveal, reveal, reveal, reveal};
    });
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
  // The weights of the frames of one render: the first input, each frame of
  // the trail the host gave (0 for the others) and the second input.
  struct TrailWeights {
    float a = 0.0f, b = 0.0f;
    float extra[kMaxExtraFrames] = {};
  };
  static TrailWeights Weights(const ShadeConstants& k) {
    const float echoes = Clamp(std::floor(k.prm[SlotOf(kParams, "Echoes")] + 0.5f), 1.0f, 3.0f);
    TrailWeights w;
    float total = 1.0f;
    float weight = k.progress;
    for (int i = 0; i < kMaxExtraFrames; ++i) {
      weight *= k.prm[SlotOf(kParams, "Decay")];
      if (static_cast<float>(i) < echoes && k.hasExtra[i]) {
        w.extra[i] = weight;
        total += weight;
      }
    }
    const float incoming = Ease(k.progress, 4.0f);
    w.a = (1.0f - incoming) / total;
    for (float& e : w.extra) e *= w.a;
    w.b = incoming;
    return w;
  }
  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const TrailWeights w = Weights(k);
    Vec4 sum = s.A() * w.a + s.B() * w.b;
    for (int i = 0; i < kMaxExtraFrames; ++i) {
      if (w.extra[i] > 0.0f) sum = sum + s.Extra(i, uv) * w.extra[i];
    }
    return sum;
  }
  // 8-bit frames of the output's size take fixed-point sums: the weights in
  // 256ths, rounded so that they add up to 256, each byte the sum of the
  // frames' bytes so weighted. Without a trail that is the plain dissolve.
  template <class Format>
  static bool RenderWhole(const CpuJob& job) {
    if (Format::kDepth != 4 || !CanMixBytes(job)) return false;
    const TrailWeights w = Weights(job.k);
    const auto sameSize = [&job](const FrameView& f) { return f.width == job.out.width && f.height == job.out.height; };
    // The weights in 256ths of the first input, the frames of the trail in
    // use (trail of them, at `frames`) and the second input, from the running
    // sum of the weights so that each rounding is made once.
    int weight[kMaxExtraFrames + 2] = {};
    int frames[kMaxExtraFrames] = {};
    float sum = w.a;
    int given = weight[0] = ByteWeight(sum);
    int trail = 0;
    for (int i = 0; i < kMaxExtraFrames; ++i) {
      if (w.extra[i] <= 0.0f) continue;
      if (job.extra[i].Empty() || !sameSize(job.extra[i]) || !sameSize(job.a)) return false;
      sum += w.extra[i];
      frames[trail] = i;
      weight[++trail] = ByteWeight(sum) - given;
      given += weight[trail];
    }
    const int incoming = 256 - given;
    const std::size_t bytesPerRow = static_cast<std::size_t>(job.out.width) * 4 * (3 + trail);
    if (trail == 0) {
      Common::ParallelRows(job.out.height, bytesPerRow,
                           [&job, &w](int begin, int end) { MixByteRows(job, w.b, begin, end); });
      return true;
    }
    Common::ParallelRows(job.out.height, bytesPerRow, [&](int begin, int end) {
      const int bytes = 4 * job.out.width;
      std::vector<uint16_t> sums(static_cast<std::size_t>(bytes));
      for (int row = begin; row < end; ++row) {
        const int y = job.out.flipped ? job.out.height - 1 - row : row;
        const uint8_t* a = job.a.PictureRow(y);
        const uint8_t* b = job.b.PictureRow(y);
        for (int i = 0; i < bytes; ++i) sums[i] = static_cast<uint16_t>(a[i] * weight[0] + b[i] * incoming + 128);
        for (int e = 0; e < trail; ++e) {
          const uint8_t* frame = job.extra[frames[e]].PictureRow(y);
          for (int i = 0; i < bytes; ++i) sums[i] = static_cast<uint16_t>(sums[i] + frame[i] * weight[1 + e]);
        }
        uint8_t* dst = job.out.base + row * job.out.span;
        for (int i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>(sums[i] >> 8);
      }
    });
    return true;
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
