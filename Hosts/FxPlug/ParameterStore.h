// The parameters of one plug-in instance as the host holds them: what the
// plug-in registered (kind, name, flags, default, limits, entries) and the
// values it has at each time. Every registration and every write is checked
// before it is taken; a refused one changes nothing and says why.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostSDK/FxPlug/FxTypes.h"

namespace FxEmulation {

enum class ParamKind { Point, Popup, FloatSlider, AngleSlider, Color, Toggle, IntSlider, Custom, Image, Group };

const char* KindName(ParamKind kind);

// Up to three numbers: (x, y), an index, a number, (red, green, blue), 0 or 1.
using ParamValue = std::array<double, 3>;

struct HostParam {
  FxParameterId id = 0;
  ParamKind kind = ParamKind::Custom;
  std::string name;
  unsigned int flags = 0;
  FxParameterId group = 0;  // the enclosing group's id, 0 at the top
  ParamValue defaultValue{};
  double min = 0;  // limits of sliders; slider range of float sliders in sliderMin / sliderMax
  double max = 0;
  double sliderMin = 0;
  double sliderMax = 0;
  double delta = 0;
  std::vector<std::string> entries;  // pop-up entries
  FxCustomParameterValue custom;     // custom parameters: their one value
  std::map<double, ParamValue> keys;  // values by time; none means the default
};

class ParameterStore {
 public:
  // Takes a new parameter into the current group; false and why when it is refused.
  bool Add(HostParam param, std::string* why);
  bool StartGroup(const std::string& name, FxParameterId id, unsigned int flags, std::string* why);
  bool EndGroup(std::string* why);

  const HostParam* Find(FxParameterId id) const;
  // The value at `time`: the key at that time, else the last key before it,
  // else the first key, else the default. Empty for an unknown id or another kind.
  std::optional<ParamValue> Get(FxParameterId id, ParamKind kind, double time) const;
  // Writes a value (at every time for parameters that are not animatable).
  // Slider values are brought within the parameter's limits, as an editor
  // does with a typed value; other values that do not fit are refused.
  // `changed` tells whether the value at `time` differs from before.
  bool Set(FxParameterId id, ParamKind kind, const ParamValue& value, double time, bool* changed, std::string* why);
  bool SetCustom(FxParameterId id, const FxCustomParameterValue& value, bool* changed, std::string* why);

  // In the order they were added.
  const std::vector<HostParam>& All() const { return m_params; }
  // Groups started and not yet ended.
  size_t OpenGroups() const { return m_openGroups.size(); }

 private:
  HostParam* FindMutable(FxParameterId id);
  bool CheckNew(const HostParam& param, std::string* why) const;
  // Whether `value` is one the parameter can hold.
  static bool ValueFits(const HostParam& param, const ParamValue& value, std::string* why);

  std::vector<HostParam> m_params;
  std::vector<FxParameterId> m_openGroups;
};

}  // namespace FxEmulation
