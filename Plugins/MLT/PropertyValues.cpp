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

// The keyframes of a property's text, parsed apart from the property.
class Keyframes {
 public:
  Keyframes(const std::string& text, const FramePlace& place) : m_animation(mlt_animation_new()) {
    mlt_animation_parse(m_animation, text.c_str(), place.length, place.fps, nullptr);
    m_item.property = mlt_property_init();
  }
  ~Keyframes() {
    mlt_property_close(m_item.property);
    mlt_animation_close(m_animation);
  }
  Keyframes(const Keyframes&) = delete;
  Keyframes& operator=(const Keyframes&) = delete;

  // Keyframe `index` (0 = the first): its frame and text; false past the last.
  bool Key(int index, int& frame, std::string& text) {
    if (mlt_animation_key_get(m_animation, &m_item, index) != 0) return false;
    frame = m_item.frame;
    text = ItemText();
    return true;
  }
  // The text of the keyframe in force at `position`: the last one at or
  // before it, or the first when the position comes before every keyframe.
  std::string HeldAt(int position) {
    if (mlt_animation_prev_key(m_animation, &m_item, position) != 0 &&
        mlt_animation_key_get(m_animation, &m_item, 0) != 0) {
      return std::string();
    }
    return ItemText();
  }

 private:
  std::string ItemText() const {
    const char* text = mlt_property_get_string(m_item.property);
    return text ? text : "";
  }

  mlt_animation m_animation;
  mlt_animation_item_s m_item{};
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

// The value MLT interpolates at the frame, kept inside the parameter's
// range, as text in the parameter's units.
std::string InterpolatedText(mlt_properties properties, const char* name, const ParamDescription& param,
                             uint32_t caps, const FramePlace& place) {
  switch (param.Type()) {
    case kParamSlider: {
      const double low = std::min(param.setup.minValue, param.setup.maxValue);
      const double high = std::max(param.setup.minValue, param.setup.maxValue);
      const double value = mlt_properties_anim_get_double(properties, name, place.position, place.length);
      return Number(std::clamp(value, low, high));
    }
    case kParamPoint: {
      const mlt_rect point = mlt_properties_anim_get_rect(properties, name, place.position, place.length);
      const bool free = (caps & kEffectCapFreePoints) != 0;
      return Number(free ? point.x : std::clamp(point.x, 0.0, 1.0)) + "," +
             Number(free ? point.y : std::clamp(point.y, 0.0, 1.0));
    }
    default: {  // colour
      const mlt_color color = mlt_properties_anim_get_color(properties, name, place.position, place.length);
      char text[8];
      std::snprintf(text, sizeof text, "#%02X%02X%02X", color.r, color.g, color.b);
      return text;
    }
  }
}

// Every keyframe must hold a value the parameter takes.
Status CheckKeyframes(Keyframes& keys, const ParamDescription& param, uint32_t caps) {
  int frame = 0;
  std::string text;
  for (int i = 0; keys.Key(i, frame, text); ++i) {
    EffectParam ignored{};
    Status status = ParseText(param, caps, text, ignored);
    if (!status.ok()) return Status::Error(status.message() + " (keyframe at frame " + std::to_string(frame) + ")");
  }
  return Status::Ok();
}

Status ValueAt(mlt_properties properties, const ParamDescription& param, uint32_t caps, const FramePlace& place,
               EffectParam& value) {
  const std::string name = PropertyName(param.name);
  const char* given = mlt_properties_get(properties, name.c_str());
  const std::string text = given ? given : "";
  if (text.empty()) return Status::Ok();  // not given: the default or the preset's value
  // MLT's own test of a keyframe string.
  if (text.find('=') == std::string::npos) return ParseText(param, caps, text, value);
  Keyframes keys(text, place);
  Status status = CheckKeyframes(keys, param, caps);
  if (!status.ok()) return status;
  const bool held = param.Type() == kParamPopup || param.Type() == kParamCheckbox;
  return ParseText(param, caps,
                   held ? keys.HeldAt(place.position) : InterpolatedText(properties, name.c_str(), param, caps, place),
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

Status ReadParamValues(mlt_properties properties, const Tools::EffectDescription& effect, const FramePlace& place,
                       std::vector<EffectParam>& values) {
  Tools::ParamValues defaults(effect);
  Status status = ApplyPreset(properties, effect, defaults);
  if (!status.ok()) return status;
  values = defaults.Values();
  for (const ParamDescription& param : effect.params) {
    if (param.Type() >= kParamGroup) continue;
    status = ValueAt(properties, param, effect.caps, place, values[param.index]);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace MltPlugin
