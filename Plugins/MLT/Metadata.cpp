#include "Plugins/MLT/Metadata.h"

#include <algorithm>

#include "Plugins/MLT/ServiceNames.h"
#include "Tools/ParamParser.h"

namespace MltPlugin {

namespace {

using Tools::FormatNumber;
using Tools::ParamDescription;

// Lines of a YAML document as MLT's reader takes them: scalars stand as they
// are (it keeps quotes as part of the text), and "#" starts a comment
// anywhere on a line, so no text written here holds one.
class Yaml {
 public:
  void Raw(int indent, const std::string& line) { m_text += std::string(indent, ' ') + line + "\n"; }
  void Field(int indent, const std::string& key, const std::string& value) { Raw(indent, key + ": " + value); }
  void List(int indent, const std::string& key, const std::vector<std::string>& items) {
    Raw(indent, key + ":");
    for (const std::string& item : items) Raw(indent + 2, "- " + item);
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

std::vector<std::string> Items(const ParamDescription& param) {
  std::vector<std::string> items;
  for (int i = 0; i < param.ItemCount(); ++i) items.push_back(param.Item(i));
  return items;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The type, widget and tool tip of one parameter, and its range or choices.
void DescribeParam(Yaml& yaml, const ParamDescription& param, uint32_t caps) {
  switch (param.Type()) {
    case kParamSlider: {
      const double low = std::min(param.setup.minValue, param.setup.maxValue);
      const double high = std::max(param.setup.minValue, param.setup.maxValue);
      const std::string unit = param.setup.isAngle ? " degrees" : "";
      yaml.Raw(4, "type: float");
      yaml.Field(4, "description", param.name + ", from " + FormatNumber(low) + " to " + FormatNumber(high) + unit +
                                       "; keyframes interpolate.");
      yaml.Field(4, "minimum", FormatNumber(low));
      yaml.Field(4, "maximum", FormatNumber(high));
      if (param.setup.isAngle) yaml.Field(4, "unit", "degrees");
      yaml.Raw(4, param.setup.isAngle ? "widget: knob" : "widget: slider");
      return;
    }
    case kParamPoint:
      yaml.Raw(4, "type: rect");
      yaml.Field(4, "description", param.name + " as x,y, each a fraction of the picture's width and height (0,0 is " +
                                       "the top left corner" +
                                       ((caps & kEffectCapFreePoints) ? ", and points may lie outside it" : "") +
                                       "); keyframes interpolate.");
      yaml.Field(4, "format", "x,y");
      return;
    case kParamColor:
      yaml.Raw(4, "type: color");
      yaml.Field(4, "description", param.name + " as RRGGBB in hexadecimal after a hash sign (or MLT's 0xRRGGBBAA); " +
                                       "keyframes interpolate.");
      yaml.Raw(4, "widget: color");
      return;
    case kParamPopup:
      yaml.Raw(4, "type: string");
      yaml.Field(4, "description", param.name + ": one of " + Joined(Items(param)) + "; each keyframe holds until the next.");
      yaml.List(4, "values", Items(param));
      yaml.Raw(4, "widget: dropdown");
      return;
    default:  // checkbox
      yaml.Raw(4, "type: boolean");
      yaml.Field(4, "description", param.name + ": 1 for on, 0 for off; each keyframe holds until the next.");
      yaml.Raw(4, "widget: checkbox");
      return;
  }
}

// The default in the form the property takes: checkboxes as 1 and 0, and
// colours in MLT's 0xRRGGBBAA form, which needs no hash sign.
std::string DefaultText(const ParamDescription& param) {
  if (param.Type() == kParamCheckbox) return ParamBool(param.setup.defaultValue) ? "1" : "0";
  const std::string text = Tools::FormatParamValue(param, param.setup.defaultValue);
  if (param.Type() == kParamColor) return "0x" + text.substr(1) + "FF";
  return text;
}

void WriteParam(Yaml& yaml, const ParamDescription& param, uint32_t caps) {
  yaml.Raw(2, "- identifier: " + PropertyName(param.name));
  yaml.Field(4, "title", param.name);
  DescribeParam(yaml, param, caps);
  yaml.Field(4, "default", DefaultText(param));
  yaml.Raw(4, "mutable: yes");
  yaml.Raw(4, "animation: yes");
}

void WritePresetParam(Yaml& yaml, const Tools::EffectDescription& effect) {
  std::vector<std::string> names;
  for (const Tools::PresetDescription& preset : effect.presets) names.push_back(preset.name);
  yaml.Raw(2, "- identifier: " + std::string(kPresetProperty));
  yaml.Field(4, "title", "Preset");
  yaml.Raw(4, "type: string");
  yaml.Field(4, "description", "A factory preset of " + effect.name +
                                   ": it sets its parameters first, and the parameters given as properties apply "
                                   "over it.");
  if (!names.empty()) yaml.List(4, "values", names);
  yaml.Raw(4, "mutable: yes");
  yaml.Raw(4, "widget: dropdown");
}

void WriteRenderModeParam(Yaml& yaml) {
  yaml.Raw(2, "- identifier: " + std::string(kRenderModeProperty));
  yaml.Field(4, "title", "Render mode");
  yaml.Raw(4, "type: string");
  yaml.Field(4, "description",
             "Where the effect renders: cpu in this process on the CPU, gpu in this process through OpenGL, oop in "
             "a Tarrow render server (falling back to this process when the server cannot).");
  yaml.List(4, "values", {"cpu", "gpu", "oop"});
  yaml.Field(4, "default", "cpu");
  yaml.Raw(4, "mutable: yes");
  yaml.Raw(4, "widget: dropdown");
}

}  // namespace

std::string MetadataYaml(const Tools::EffectDescription& effect, const std::string& version) {
  Yaml yaml;
  yaml.Raw(0, "schema_version: 7.0");
  yaml.Raw(0, "type: transition");
  yaml.Field(0, "identifier", ServiceId(effect.name));
  yaml.Field(0, "title", effect.name);
  yaml.Field(0, "version", version);
  yaml.Field(0, "copyright", "Corvane");
  yaml.Field(0, "creator", "Corvane");
  yaml.Raw(0, "language: en");
  yaml.List(0, "tags", {"Video"});
  yaml.Field(0, "description", effect.name + ": a Corvane transition from the A clip to the B clip, rendered by " +
                                   "the Corvane plug-in manager.");
  yaml.Field(0, "notes",
             "The effect runs from the first frame of the transition to its last without keyframes. It needs the "
             "Corvane plug-in manager (Zoetra.bundle under CORVANE_ROOT); without it, or with a value it cannot "
             "take, the transition logs why and shows the A clip.");
  yaml.Raw(0, "parameters:");
  for (const ParamDescription& param : effect.params) {
    if (param.Type() < kParamGroup) WriteParam(yaml, param, effect.caps);
  }
  WritePresetParam(yaml, effect);
  WriteRenderModeParam(yaml);
  return yaml.Text();
}

}  // namespace MltPlugin
