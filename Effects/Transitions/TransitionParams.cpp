// Parameter values between the table's units, the records hosts exchange and
// the numbers the transitions' code reads.
#include "Effects/Transitions/TransitionParams.h"

#include <cmath>
#include <cstring>

#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {
namespace {

int32_t PackColor(const float rgb[3]) {
  int32_t packed = 0;
  for (int i = 0; i < 3; ++i) {
    const int byte = static_cast<int>(Clamp(rgb[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    packed |= byte << (8 * i);
  }
  return packed;
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

const float* PresetOrDefault(const ParamSpec& spec, const PresetSpec& preset) {
  if (spec.type == kParamGroup) return spec.value;
  for (const PresetValue& v : preset.values) {
    if (v.param && std::strcmp(v.param, spec.name) == 0) return v.value;
  }
  return spec.value;
}

EffectParam EncodeParam(const ParamSpec& spec, const float value[3]) {
  switch (spec.type) {
    case kParamPoint:
      return MakePointParam(value[0], value[1]);
    case kParamPopup:
      return MakeIntParam(kParamPopup,
                          static_cast<int32_t>(Clamp(value[0], 0.0f, static_cast<float>(spec.itemCount - 1))));
    case kParamSlider:
      return MakeSliderParam(Clamp((value[0] - spec.minValue) / (spec.maxValue - spec.minValue), 0.0f, 1.0f));
    case kParamColor:
      return MakeIntParam(kParamColor, PackColor(value));
    case kParamCheckbox:
      return MakeCheckboxParam(value[0] > 0.5f);
    default: {
      EffectParam group{};
      group.type = kParamGroup;
      return group;
    }
  }
}

void DecodeParam(const ParamSpec& spec, const EffectParam& value, bool flipped, float* out) {
  switch (spec.type) {
    case kParamPoint: {
      out[0] = Finite(ParamFloat(value, 0), spec.value[0]);
      const float y = Finite(ParamFloat(value, 1), spec.value[1]);
      out[1] = flipped ? 1.0f - y : y;
      return;
    }
    case kParamPopup: {
      const int32_t item = ParamInt(value);
      out[0] = static_cast<float>(item < 0 ? 0 : (item >= spec.itemCount ? spec.itemCount - 1 : item));
      return;
    }
    case kParamSlider: {
      const float t = Clamp(ParamFloat(value), 0.0f, 1.0f);
      const float v = spec.minValue + t * (spec.maxValue - spec.minValue);
      out[0] = spec.isAngle ? v * (kPi / 180.0f) : v;
      return;
    }
    case kParamColor: {
      const uint32_t packed = static_cast<uint32_t>(ParamInt(value));
      for (int i = 0; i < 3; ++i) out[i] = static_cast<float>((packed >> (8 * i)) & 0xFF) / 255.0f;
      return;
    }
    case kParamCheckbox:
      out[0] = ParamBool(value) ? 1.0f : 0.0f;
      return;
    default:
      return;
  }
}

}  // namespace Transitions
