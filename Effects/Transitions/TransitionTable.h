// The table of the library: every transition with its id, name, parameters,
// capability bits, factory presets, tool tips and code. Ids are dense from 0
// and equal to the position in the table. The generic effect class
// (TransitionEffect) answers everything a host asks from one entry.
#pragma once

#include <cstdint>
#include <span>

#include "Contract/EffectRecords.h"
#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

// One parameter as the table describes it. Values are in the parameter's own
// units: a slider's value between its bounds (degrees for angles), a point's
// normalised x and y, a colour's red, green and blue 0..1, a pop-up's item
// index, a checkbox's 0 or 1.
struct ParamSpec {
  const char* name = nullptr;
  ParamType type = kParamSlider;
  float value[3] = {};  // default
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool isAngle = false;  // slider shown as an angle; the functions receive radians
  const char* const* items = nullptr;
  int itemCount = 0;
  bool groupEnd = false;  // group: closes the group opened before it
  const char* toolTip = nullptr;
};

// How many of the function's numbers (prm[]) a parameter fills.
inline int ValueCount(ParamType type) {
  switch (type) {
    case kParamPoint:
      return 2;
    case kParamColor:
      return 3;
    case kParamGroup:
      return 0;
    default:
      return 1;
  }
}

inline constexpr int kMaxPresetValues = 6;

// One value a factory preset sets; the parameters it does not name keep their defaults.
struct PresetValue {
  int param = -1;
  float value[3] = {};
};

struct PresetSpec {
  const char* name = nullptr;
  PresetValue values[kMaxPresetValues] = {};
};

struct TransitionInfo {
  uint32_t id;
  const char* name;
  uint32_t caps;
  std::span<const ParamSpec> params;
  std::span<const PresetSpec> presets;
  const TransitionCode* code;
};

// Every transition of the library, in id order.
std::span<const TransitionInfo> AllTransitions();
// The entry of `id`, or null outside the table.
const TransitionInfo* FindTransition(uint32_t id);

// The value record of a parameter in the binary form hosts exchange.
EffectParam EncodeParam(const ParamSpec& spec, const float value[3]);
// The numbers a record gives the transition functions, written to `out`
// (ValueCount of the type); values a host should not have sent are replaced by
// the nearest valid ones. `flipped` tells that the output frame is stored
// bottom row first, in which case a point's y is turned into picture order.
void DecodeParam(const ParamSpec& spec, const EffectParam& value, bool flipped, float* out);

}  // namespace Transitions
