#include "Tools/EffectListing.h"

#include <cstdio>

#include "Tools/ParamParser.h"

namespace Tools {

namespace {

struct CapName {
  uint32_t bit;
  const char* name;
};

constexpr CapName kCapNames[] = {
    {kEffectCapTransition, "transition"},      {kEffectCapAlpha, "straight alpha"},
    {kEffectCapUsesFrames, "uses other frames"}, {kEffectCapARGB8, "ARGB8"},
    {kEffectCapFloat, "float"},                {kEffectCapARGB32, "ARGB32"},
    {kEffectCapFieldAspect, "field aspect"},   {kEffectCapVariesOverTime, "varies over time"},
    {kEffectCapPremultInput, "premultiplied input"}, {kEffectCapPremultOutput, "premultiplied output"},
    {kEffectCapFreePoints, "free points"},
};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

std::string DescribeCaps(const EffectDescription& effect) {
  std::string text;
  for (const CapName& cap : kCapNames) {
    if (effect.caps & cap.bit) text += (text.empty() ? "" : ", ") + std::string(cap.name);
  }
  if (effect.hasGpuFace) text += (text.empty() ? "" : ", ") + std::string("gpu");
  return text.empty() ? "none" : text;
}

std::string ListEntry(const EffectDescription& effect) {
  std::string text = std::to_string(effect.id) + "  " + effect.name + "  (" + DescribeCaps(effect) + ")\n";
  for (const ParamDescription& param : effect.params) {
    if (param.Type() == kParamGroup) {
      if (!param.setup.groupEnd) text += "      [" + param.name + "]\n";
      continue;
    }
    text += "      " + param.name + ": " + DescribeParamType(param);
    if (param.Type() < kParamGroup) text += ", default " + FormatParamValue(param, param.setup.defaultValue);
    text += "\n";
  }
  return text;
}

std::string InfoText(const EffectDescription& effect, const std::string& family) {
  std::string text = "effect " + std::to_string(effect.id) + " of family " + family + ": " + effect.name + "\n";
  text += "capabilities: " + DescribeCaps(effect) + " (" + Hex(effect.caps) + ")\n";
  text += "parameters:\n";
  if (effect.params.empty()) text += "      none\n";
  const std::string entry = ListEntry(effect);
  text += entry.substr(entry.find('\n') + 1);
  text += "presets:\n";
  if (effect.presets.empty()) text += "      none\n";
  for (const PresetDescription& preset : effect.presets) {
    text += "      " + preset.name + ":";
    for (size_t i = 0; i < preset.values.size() && i < effect.params.size(); ++i) {
      const ParamDescription& param = effect.params[i];
      if (param.Type() >= kParamGroup) continue;
      text += " " + param.name + "=" + FormatParamValue(param, preset.values[i]);
    }
    text += "\n";
  }
  return text;
}

std::string LibraryReport(IZoetra2* manager) {
  ComSmartPtr<IZoetraLibraryReport> report =
      ComSmartPtr<IZoetra2>::Share(manager).Query<IZoetraLibraryReport>(IID_ZoetraLibraryReport);
  const char* text = report ? report->GetLibraryReport() : nullptr;
  return text ? text : "the plug-in manager gives no report of its effect libraries\n";
}

}  // namespace Tools
