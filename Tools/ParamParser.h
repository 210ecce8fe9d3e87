// ParamParser: parameter values between the command line and the effect's
// normalised form (EffectParam). Users write values in the units a control
// shows: sliders in their own range, points as x,y fractions of the picture,
// colours as #RRGGBB, pop-up items by name, checkboxes as on or off. The same
// units are used when values are printed.
#pragma once

#include <string>
#include <vector>

#include "Tools/EffectCatalog.h"
#include "Tools/Status.h"

namespace Tools {

// The parameter values of one render, one per parameter of the effect.
class ParamValues {
 public:
  // Every parameter at its default.
  explicit ParamValues(const EffectDescription& effect);

  // Takes the values a factory preset sets.
  void ApplyPreset(const PresetDescription& preset);
  // Parses one "NAME=VALUE" argument. NAME is a parameter's name (compared
  // without regard to case, spaces and punctuation) or its index.
  Status ApplyArgument(const std::string& argument);

  const std::vector<EffectParam>& Values() const { return m_values; }

 private:
  const EffectDescription& m_effect;
  std::vector<EffectParam> m_values;
};

// Parses `text` for parameter `param` of an effect with capability bits `caps`.
Status ParseParamValue(const ParamDescription& param, uint32_t caps, const std::string& text,
                       EffectParam& value);

// `value` of `param` in the units of its control ("0.25,0.5", "#FF8000", "on").
std::string FormatParamValue(const ParamDescription& param, const EffectParam& value);

// The kind and range of `param`: "slider 0 .. 100", "popup Left|Right", ...
std::string DescribeParamType(const ParamDescription& param);

// A number as people write it: up to four decimals, no trailing zeros.
std::string FormatNumber(double value);

}  // namespace Tools
