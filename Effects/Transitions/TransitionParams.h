// The parameters and factory presets of a transition, as its family file
// declares them, and where each parameter's values lie among the numbers the
// transition's code reads.
//
// A parameter list is in the order hosts see (and store presets by). Its
// values are laid out in the same order in the numbers prm[] that the CPU
// function and the GLSL body read: a point fills two, a colour three, a group
// none, any other parameter one. The code never counts them by hand: it asks
// SlotOf for a parameter's first number by name, and the GLSL body reads the
// names the fragment program defines from the same list (GlslProgram.cpp).
// Presets also name the parameters they set.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "Contract/EffectRecords.h"

namespace Transitions {

// One parameter. Values are in the parameter's own units: a slider's value
// between its bounds (degrees for angles), a point's normalised x and y, a
// colour's red, green and blue 0..1, a pop-up's item index, a checkbox's 0 or 1.
struct ParamSpec {
  const char* name = nullptr;  // letters, digits and spaces
  ParamType type = kParamSlider;
  float value[3] = {};  // default
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool isAngle = false;  // slider shown as an angle; the code receives radians
  const char* const* items = nullptr;
  int itemCount = 0;
  bool groupEnd = false;  // group: closes the group opened before it
  const char* toolTip = nullptr;
};

// A parameter of `type` with the default (x, y, z).
constexpr ParamSpec Valued(const char* name, ParamType type, float x, float y, float z, const char* tip) {
  ParamSpec p;
  p.name = name;
  p.type = type;
  p.value[0] = x;
  p.value[1] = y;
  p.value[2] = z;
  p.toolTip = tip;
  return p;
}

constexpr ParamSpec Slider(const char* name, float value, float lo, float hi, const char* tip) {
  ParamSpec p = Valued(name, kParamSlider, value, 0.0f, 0.0f, tip);
  p.minValue = lo;
  p.maxValue = hi;
  return p;
}

// A slider in degrees, shown as an angle; the code receives radians.
constexpr ParamSpec Angle(const char* name, float degrees, float lo, float hi, const char* tip) {
  ParamSpec p = Slider(name, degrees, lo, hi, tip);
  p.isAngle = true;
  return p;
}

template <int N>
constexpr ParamSpec Popup(const char* name, int item, const char* const (&items)[N], const char* tip) {
  static_assert(N <= kMaxPopupItems);
  ParamSpec p = Valued(name, kParamPopup, static_cast<float>(item), 0.0f, 0.0f, tip);
  p.items = items;
  p.itemCount = N;
  return p;
}

constexpr ParamSpec Color(const char* name, float r, float g, float b, const char* tip) {
  return Valued(name, kParamColor, r, g, b, tip);
}

constexpr ParamSpec Checkbox(const char* name, bool on, const char* tip) {
  return Valued(name, kParamCheckbox, on ? 1.0f : 0.0f, 0.0f, 0.0f, tip);
}

constexpr ParamSpec Point(const char* name, float x, float y, const char* tip) {
  return Valued(name, kParamPoint, x, y, 0.0f, tip);
}

constexpr ParamSpec Group(const char* name, bool end, const char* tip) {
  ParamSpec p = Valued(name, kParamGroup, 0.0f, 0.0f, 0.0f, tip);
  p.groupEnd = end;
  return p;
}

// The parameters of `first` followed by those of `rest`: for lists that end
// with the same parameters, such as a group several transitions offer.
template <std::size_t N, std::size_t M>
constexpr std::array<ParamSpec, N + M> Join(const ParamSpec (&first)[N], const std::array<ParamSpec, M>& rest) {
  std::array<ParamSpec, N + M> all{};
  for (std::size_t i = 0; i < N; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) all[N + i] = rest[i];
  return all;
}
template <std::size_t N, std::size_t M>
constexpr std::array<ParamSpec, N + M> Join(const ParamSpec (&first)[N], const ParamSpec (&rest)[M]) {
  return Join(first, std::to_array(rest));
}

// How many of the numbers prm[] a parameter of `type` fills.
constexpr int ValueCount(ParamType type) {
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

// The first number of parameter `index`: the parameters before it fill theirs
// in list order. With `index` the list's size, how many numbers all fill.
constexpr int FirstSlot(std::span<const ParamSpec> params, std::size_t index) {
  int slot = 0;
  for (std::size_t i = 0; i < index; ++i) slot += ValueCount(params[i].type);
  return slot;
}

// Called by SlotOf when no parameter with a value has the name asked for. It
// is not constexpr, so the code that asked does not compile.
inline void NoParameterWithThatName() {}

// The first number of the parameter called `name`, worked out when the code
// is compiled. Naming a group or a parameter the list does not have is a
// compile error.
consteval int SlotOf(std::span<const ParamSpec> params, std::string_view name) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].type != kParamGroup && name == params[i].name) return FirstSlot(params, i);
  }
  NoParameterWithThatName();
  return -1;
}

// One value a factory preset sets, by the parameter's name, in the
// parameter's own units: one number for a slider, pop-up or checkbox, two for
// a point, three for a colour.
struct PresetValue {
  const char* param = nullptr;  // null: the entry is unused
  float value[3] = {};
  int count = 0;  // how many numbers were given

  constexpr PresetValue() = default;
  constexpr PresetValue(const char* name, float v) : param(name), value{v, 0.0f, 0.0f}, count(1) {}
  constexpr PresetValue(const char* name, float x, float y) : param(name), value{x, y, 0.0f}, count(2) {}
  constexpr PresetValue(const char* name, float r, float g, float b) : param(name), value{r, g, b}, count(3) {}
};

inline constexpr int kMaxPresetValues = 6;

// A factory preset; the parameters it does not name keep their defaults.
struct PresetSpec {
  const char* name = nullptr;
  PresetValue values[kMaxPresetValues] = {};
};

// What is wrong with a preset's value, if anything.
enum class PresetFault {
  kNone,
  kNoSuchParameter,  // no parameter has the name
  kNamesGroup,       // the name is a group's, which has no value
  kNamedTwice,       // the preset sets the parameter more than once
  kWrongCount,       // not as many numbers as the parameter's type takes
  kOutOfRange,       // a slider outside its bounds, no pop-up item, a checkbox
                     // other than 0 or 1, a colour channel outside 0..1
};

struct PresetCheck {
  PresetFault fault = PresetFault::kNone;
  const char* param = nullptr;  // the name the fault is about
};

namespace PresetChecks {

inline constexpr float kLargest = std::numeric_limits<float>::max();

// False for NaN.
constexpr bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

// Whether `v` is a value a parameter of `spec`'s type and bounds can hold.
constexpr bool Fits(const ParamSpec& spec, const PresetValue& v) {
  switch (spec.type) {
    case kParamSlider:
      return Within(v.value[0], spec.minValue, spec.maxValue);
    case kParamPopup:
      return Within(v.value[0], 0.0f, static_cast<float>(spec.itemCount - 1)) &&
             v.value[0] == static_cast<float>(static_cast<int>(v.value[0]));
    case kParamCheckbox:
      return v.value[0] == 0.0f || v.value[0] == 1.0f;
    case kParamColor:
      return Within(v.value[0], 0.0f, 1.0f) && Within(v.value[1], 0.0f, 1.0f) && Within(v.value[2], 0.0f, 1.0f);
    default:  // a point: finite coordinates
      return Within(v.value[0], -kLargest, kLargest) && Within(v.value[1], -kLargest, kLargest);
  }
}

// The fault of one value of a preset over `params`.
constexpr PresetFault CheckValue(std::span<const ParamSpec> params, const PresetSpec& preset, std::size_t at) {
  const PresetValue& v = preset.values[at];
  for (std::size_t before = 0; before < at; ++before) {
    const char* other = preset.values[before].param;
    if (other && std::string_view(other) == v.param) return PresetFault::kNamedTwice;
  }
  for (const ParamSpec& spec : params) {
    if (std::string_view(spec.name) != v.param) continue;
    if (spec.type == kParamGroup) return PresetFault::kNamesGroup;
    if (v.count != ValueCount(spec.type)) return PresetFault::kWrongCount;
    return Fits(spec, v) ? PresetFault::kNone : PresetFault::kOutOfRange;
  }
  return PresetFault::kNoSuchParameter;
}

}  // namespace PresetChecks

// The first fault of `preset` over `params`, or none.
constexpr PresetCheck CheckPreset(std::span<const ParamSpec> params, const PresetSpec& preset) {
  for (std::size_t i = 0; i < kMaxPresetValues; ++i) {
    if (!preset.values[i].param) continue;
    const PresetFault fault = PresetChecks::CheckValue(params, preset, i);
    if (fault != PresetFault::kNone) return {fault, preset.values[i].param};
  }
  return {};
}

// Whether every preset of `presets` is free of faults.
constexpr bool PresetsAreSound(std::span<const ParamSpec> params, std::span<const PresetSpec> presets) {
  for (const PresetSpec& preset : presets) {
    if (CheckPreset(params, preset).fault != PresetFault::kNone) return false;
  }
  return true;
}

// The value `preset` gives the parameter `spec`: its own, or the default.
const float* PresetOrDefault(const ParamSpec& spec, const PresetSpec& preset);

// The value record of a parameter in the binary form hosts exchange.
EffectParam EncodeParam(const ParamSpec& spec, const float value[3]);
// The numbers a record gives the transition's code, written to `out`
// (ValueCount of the type); values a host should not have sent are replaced by
// the nearest valid ones. `flipped` tells that the output frame is stored
// bottom row first, in which case a point's y is turned into picture order.
void DecodeParam(const ParamSpec& spec, const EffectParam& value, bool flipped, float* out);

}  // namespace Transitions
