// Distortions: both pictures are sampled through the same moving distortion,
// which is strongest mid-way and vanishes at both ends.
// Each struct is one transition: its parameters, presets and code (TransitionDefinition.h).
#include "Effects/Transitions/Distortions.h"

#include <cmath>

#include "Effects/Transitions/SharedParams.h"

namespace Transitions {
namespace {

// Rings running out from a centre.
struct Ripple {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Slider("Amplitude", 0.03f, 0.0f, 0.1f, "Height of the waves, as a share of the picture height."),
      Slider("Waves", 12.0f, 1.0f, 40.0f, "Number of waves across the picture height."),
      Slider("Speed", 6.0f, 0.0f, 20.0f, "How many waves run past a point during the transition."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Ripple", {}},
      {"Gentle Waves", {{"Amplitude", 0.01f}, {"Waves", 6.0f}}},
      {"Shock Wave", {{"Amplitude", 0.06f}, {"Waves", 16.0f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 stretch{k.aspect, 1.0f};
    const Vec2 v = (uv - k.Point(SlotOf(kParams, "Center"))) * stretch;
    const float r = Length(v);
    const Vec2 outward = r > 1e-6f ? v * (1.0f / r) : Vec2{};
    const float waves = k.prm[SlotOf(kParams, "Waves")];
    const float speed = k.prm[SlotOf(kParams, "Speed")];
    const float wave = std::sin(2.0f * kPi * (waves * r - speed * k.progress));
    const Vec2 q = uv + outward * (k.prm[SlotOf(kParams, "Amplitude")] * Bump(k.progress) * wave) / stretch;
    return Mix(s.A(q), s.B(q), Ramp(0.2f, 0.8f, k.progress));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 stretch = vec2(aspect, 1.0);
  vec2 v = (uv - CENTER) * stretch;
  float r = length(v);
  vec2 outward = r > 1e-6 ? v * (1.0 / r) : vec2(0.0);
  float wave = sin(2.0 * PI * (WAVES * r - SPEED * progress));
  vec2 q = uv + outward * (AMPLITUDE * bump(progress) * wave) / stretch;
  return mix(sampleA(q), sampleB(q), ramp(0.2, 0.8, progress));
}
)";
};

// A whirlpool that winds the outgoing picture up and unwinds the incoming one
// by a twist (radians).
struct Swirl {
  static constexpr ParamSpec kParams[] = {
      Point("Center", 0.5f, 0.5f, kCenterTip),
      Angle("Twist", 360.0f, -720.0f, 720.0f, "How far the middle of the swirl turns; negative turns the other way."),
      Slider("Radius", 0.7f, 0.1f, 1.5f, "Reach of the swirl, as a share of the picture height."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Swirl", {}},
      {"Reverse Swirl", {{"Twist", -360.0f}}},
      {"Whirlpool", {{"Twist", 720.0f}, {"Radius", 1.2f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2 uv, Vec2, const auto& s) {
    const Vec2 stretch{k.aspect, 1.0f};
    const Vec2 centre = k.Point(SlotOf(kParams, "Center"));
    const Vec2 v = (uv - centre) * stretch;
    const float falloff = Clamp(1.0f - Length(v) / k.prm[SlotOf(kParams, "Radius")], 0.0f, 1.0f);
    const Vec2 q = centre + Rotate(v, k.prm[SlotOf(kParams, "Twist")] * Bump(k.progress) * falloff * falloff) / stretch;
    return Mix(s.A(q), s.B(q), Ramp(0.3f, 0.7f, k.progress));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  vec2 stretch = vec2(aspect, 1.0);
  vec2 centre = CENTER;
  vec2 v = (uv - centre) * stretch;
  float falloff = clamp(1.0 - length(v) / RADIUS, 0.0, 1.0);
  vec2 q = centre + rotate2(v, TWIST * bump(progress) * falloff * falloff) / stretch;
  return mix(sampleA(q), sampleB(q), ramp(0.3, 0.7, progress));
}
)";
};

// A mosaic whose square blocks grow to their largest mid-way, where the
// pictures change over.
struct Pixelate {
  static constexpr ParamSpec kParams[] = {
      Slider("Block Size", 0.05f, 0.005f, 0.15f, "Largest block, as a share of the picture height."),
      Slider("Blend", 0.3f, 0.0f, 1.0f, "Share of the transition over which the pictures dissolve; 0 cuts."),
  };
  static constexpr PresetSpec kPresets[] = {
      {"Mosaic", {}},
      {"Coarse", {{"Block Size", 0.12f}}},
      {"Hard Cut", {{"Blend", 0.0f}}},
  };

  static Vec4 Shade(const ShadeConstants& k, Vec2, Vec2 px, const auto& s) {
    const float largest = k.prm[SlotOf(kParams, "Block Size")] * k.size.y;
    const float block = std::floor(1.0f + Max(largest - 1.0f, 0.0f) * Bump(k.progress));
    const Vec2 cell{std::floor((px.x + 0.5f) / block), std::floor((px.y + 0.5f) / block)};
    const Vec2 q = (cell + Vec2{0.5f, 0.5f}) * block / k.size;
    const float blend = 0.5f * k.prm[SlotOf(kParams, "Blend")];
    return Mix(s.A(q), s.B(q), Ramp(0.5f - blend, 0.5f + blend, k.progress));
  }
  static constexpr const char* kGlsl = R"(
vec4 transition(vec2 uv, vec2 px) {
  float block = floor(1.0 + max(BLOCK_SIZE * size.y - 1.0, 0.0) * bump(progress));
  vec2 cell = floor((px + 0.5) / block);
  vec2 q = (cell + vec2(0.5)) * block / size;
  float blend = 0.5 * BLEND;
  return mix(sampleA(q), sampleB(q), ramp(0.5 - blend, 0.5 + blend, progress));
}
)";
};

}  // namespace

const TransitionDefinition kRipple = MakeDefinition<Ripple>();
const TransitionDefinition kSwirl = MakeDefinition<Swirl>();
const TransitionDefinition kPixelate = MakeDefinition<Pixelate>();

}  // namespace Transitions
