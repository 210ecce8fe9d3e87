#include "Plugins/MLT/PropertyValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Plugins/MLT/ServiceNames.h"
#include "Tools/ParamParser.h"

namespace MltPlugin {

namespace {

using Tools::ParamDescription;
using Tools::Status;

// One keyframe of an animation: its frame and its text.
class Keyframe {
 public:
  Keyframe() : m_item{0, 0, mlt_property_init(), mlt_keyframe_linear} {}
  ~Keyframe() { mlt_property_close(m_item.property); }
  Keyframe(const Keyframe&) = delete;
  Keyframe& operator=(const Keyframe&) = delete;

  // The keyframe `index` (0 = the first); false when there is none.
  bool Get(mlt_animation animation, int index) { return mlt_animation_key_get(animation, &m_item, index) == 0; }
  // The last keyframe at or before `position`; false when there is none.
  bool Before(mlt_animation animation, int position) {
    return mlt_animation_prev_key(animation, &m_item, position) == 0;
  }
  int Frame() const { return m_item.frame; }
  std::string Text() const {
    const char* text = mlt_property_get_string(m_item.property);
    return text ? text : "";
  }

 private:
  mlt_animation_item_s m_item;
};

bool IsHex(const std::string& text, size_t begin) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(begin), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// MLT's other colour forms (#AARRGGBB, 0xRRGGBBAA) as #RRGGBB; any other text
// is left for the parameter parser to accept or refuse.
std::string AsParamText(const ParamDescription& param, const std::string& text) {
  if (param.Type() != kParamColor) return text;
  if (text.size() == 9 && text[0] == '#' && IsHex(text, 1)) return "#" + text.substr(3);
  if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && IsHex(text, 2)) {
    return "#" + text.substr(2, 6);
  }
  return text;
}

Status ParseText(const ParamDescription& param, uint32_t caps, const std::string& text, EffectParam& value) {
  return Tools::ParseParamValue(param, caps, AsParamText(param, text), value);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// The value MLT interpolates at `position`, kept inside the parameter's
// range, as text in the parameter's units.
std::string InterpolatedText(mlt_properties properties, const char* name, const ParamDescription& param,
                             uint32_t caps, int position, int length) {
  switch (param.Type()) {
    case kParamSlider: {
      const double low = std::min(param.setup.minValue, param.setup.maxValue);
      const double high = std::max(param.setup.minValue, param.setup.maxValue);
      return Number(std::clamp(mlt_properties_anim_get_double(properties, name, position, length), low, high));
    }
    case kParamPoint: {
      const mlt_rect point = mlt_properties_anim_get_rect(properties, name, position, length);
      const bool free = (caps & kEffectCapFreePoints) != 0;
      return Number(free ? point.x : std::clamp(point.x, 0.0, 1.0)) + "," +
             Number(free ? point.y : std::clamp(point.y, 0.0, 1.0));
    }
    default: {  // colour
      const mlt_color color = mlt_properties_anim_get_color(properties, name, position, length);
      char text[8];
      std::snprintf(text, sizeof text, "#%02X%02X%02X", color.r, color.g, color.b);
      return text;
    }
  }
}

// The text of the keyframe in force at `position`: the last one at or before
// it, or the first when the position comes before every keyframe.
std::string HeldText(mlt_animation animation, int position) {
  Keyframe key;
  if (!key.Before(animation, position) && !key.Get(animation, 0)) return std::string();
  return key.Text();
}

Status CheckKeyframes(mlt_animation animation, const ParamDescription& param, uint32_t caps) {
  Keyframe key;
  for (int i = 0; key.Get(animation, i); ++i) {
    EffectParam ignored{};
    Status status = ParseText(param, caps, key.Text(), ignored);
    if (!status.ok()) return Status::Error(status.message() + " (keyframe at frame " + std::to_string(key.Frame()) + ")");
  }
  return Status::Ok();
}

Status ValueAt(mlt_properties properties, const ParamDescription& param, uint32_t caps, int position, int length,
               EffectParam& value) {
  const std::string name = PropertyName(param.name);
  const char* text = mlt_properties_get(properties, name.c_str());
  if (!text || !*text) return Status::Ok();  // not given: the default or the preset's value
  // Reading the value at a position is what turns a keyframe string into an animation.
  mlt_properties_anim_get(properties, name.c_str(), position, length);
  mlt_animation animation = mlt_properties_get_animation(properties, name.c_str());
  if (!animation) return ParseText(param, caps, text, value);
  Status status = CheckKeyframes(animation, param, caps);
  if (!status.ok()) return status;
  const bool held = param.Type() == kParamPopup || param.Type() == kParamCheckbox;
  return ParseText(param, caps,
                   held ? HeldText(animation, position)
                        : InterpolatedText(properties, name.c_str(), param, caps, position, length),
                   value);
}

Status ApplyPreset(mlt_properties properties, const Tools::EffectDescription& effect, Tools::ParamValues& values) {
  const char* name = mlt_properties_get(properties, kPresetProperty);
  if (!name || !*name) return Status::Ok();
  const auto found = std::find_if(effect.presets.begin(), effect.presets.end(), [&](const Tools::PresetDescription& p) {
    return Tools::MatchKey(p.name) == Tools::MatchKey(name);
  });
  if (found != effect.presets.end()) {
    values.ApplyPreset(*found);
    return Status::Ok();
  }
  std::string known;
  for (const Tools::PresetDescription& preset : effect.presets) known += (known.empty() ? "" : ", ") + preset.name;
  return Status::Error("unknown preset '" + std::string(name) + "' of " + effect.name +
                       (known.empty() ? " (it has none)" : " (presets: " + known + ")"));
}

}  // namespace

Status ReadParamValues(mlt_properties properties, const Tools::EffectDescription& effect, int position, int length,
                       std::vector<EffectParam>& values) {
  Tools::ParamValues defaults(effect);
  Status status = ApplyPreset(properties, effect, defaults);
  if (!status.ok()) return status;
  values = defaults.Values();
  for (const ParamDescription& param : effect.params) {
    if (param.Type() >= kParamGroup) continue;
    status = ValueAt(properties, param, effect.caps, position, length, values[param.index]);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace MltPlugin
