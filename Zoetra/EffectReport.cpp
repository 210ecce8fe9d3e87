#include "Zoetra/EffectReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Common/ComSupport.h"

namespace Zoetra {
namespace {

// Parameters and presets past these counts are not listed (a misbehaving
// effect could answer true for ever).
constexpr unsigned int kMaxListed = 1000;

struct CapabilityName {
  uint32_t bit;
  const char* name;
};

constexpr CapabilityName kCapabilityNames[] = {
    {kEffectCapTransition, "transition"},
    {kEffectCapAlpha, "straight alpha"},
    {kEffectCapUsesFrames, "uses other frames"},
    {kEffectCapARGB8, "ARGB 8-bit"},
    {kEffectCapFloat, "float"},
    {kEffectCapARGB32, "ARGB float"},
    {kEffectCapFieldAspect, "field aspect"},
    {kEffectCapVariesOverTime, "varies over time"},
    {kEffectCapPremultInput, "premultiplied input"},
    {kEffectCapPremultOutput, "premultiplied output"},
    {kEffectCapFreePoints, "free points"},
};

std::string Text(const char* text, size_t capacity) {
  return text == nullptr ? std::string() : std::string(text, strnlen(text, capacity));
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string Capabilities(uint32_t caps) {
  std::string text = Hex(caps);
  std::string names;
  for (const CapabilityName& entry : kCapabilityNames) {
    if ((caps & entry.bit) == 0) continue;
    names += names.empty() ? "" : ", ";
    names += entry.name;
  }
  return names.empty() ? text : text + " (" + names + ")";
}

std::string DefaultValue(const EffectParamSetup& setup) {
  const EffectParam& value = setup.defaultValue;
  std::ostringstream out;
  switch (value.type) {
    case kParamPoint: out << "(" << ParamFloat(value, 0) << ", " << ParamFloat(value, 1) << ")"; break;
    case kParamPopup: out << ParamInt(value); break;
    case kParamSlider: out << ParamFloat(value); break;
    case kParamColor: {
      char text[16];
      std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(ParamInt(value)) & 0xFFFFFFu);
      out << text << " (0x00BBGGRR)";
      break;
    }
    case kParamCheckbox: out << (ParamBool(value) ? "on" : "off"); break;
    default: break;
  }
  return out.str();
}

// One line describing a parameter, without its index.
std::string ParameterLine(const EffectParamSetup& setup) {
  std::ostringstream out;
  out << Text(setup.name, sizeof setup.name) << ": ";
  switch (setup.defaultValue.type) {
    case kParamPoint: out << "point, default " << DefaultValue(setup); break;
    case kParamPopup: {
      out << "popup [";
      const int count = std::min(std::max(setup.itemCount, 0), kMaxPopupItems);
      for (int i = 0; i < count; ++i) out << (i ? ", " : "") << Text(setup.items[i], kPopupItemSize);
      out << "], default " << DefaultValue(setup);
      break;
    }
    case kParamSlider:
      out << (setup.isAngle ? "angle " : "slider ") << setup.minValue << " to " << setup.maxValue
          << ", default " << DefaultValue(setup) << " of the range";
      break;
    case kParamColor: out << "colour, default " << DefaultValue(setup); break;
    case kParamCheckbox: out << "checkbox, default " << DefaultValue(setup); break;
    case kParamGroup: out << (setup.groupEnd ? "end of group" : "group"); break;
    default: out << "type " << setup.defaultValue.type << " (not shown by hosts)"; break;
  }
  return out.str();
}

std::string Header(IVideoEffect* effect, const EffectOrigin& origin) {
  std::ostringstream out;
  out << "Effect: " << Text(effect->GetName(), 1024) << "\n";
  out << "Family: " << (origin.family.empty() ? "unknown" : origin.family) << "\n";
  out << "Id: ";
  if (origin.effectId < 0) {
    out << "unknown\n";
  } else {
    out << origin.effectId << "\n";
  }
  return out.str();
}

// Calls fn(index, setup) for each parameter the effect describes.
template <typename Fn>
void ForEachParameter(IVideoEffect* effect, Fn fn) {
  for (unsigned int i = 0; i < kMaxListed; ++i) {
    EffectParamSetup setup;
    std::memset(&setup, 0, sizeof setup);
    if (!effect->EnumParam(i, &setup)) break;
    fn(i, setup);
  }
}

}  // namespace

std::string EffectInformation(IVideoEffect* effect, const EffectOrigin& origin) {
  if (effect == nullptr) return std::string();
  std::ostringstream out;
  out << Header(effect, origin);
  out << "Capabilities: " << Capabilities(effect->GetCaps()) << "\n";
  out << "Parameters:\n";
  bool any = false;
  ForEachParameter(effect, [&](unsigned int index, const EffectParamSetup& setup) {
    out << "  " << index << " " << ParameterLine(setup) << "\n";
    any = true;
  });
  if (!any) out << "  none\n";
  return out.str();
}

std::string EffectHelp(IVideoEffect* effect, const EffectOrigin& origin, IVideoHost* host) {
  if (effect == nullptr) return std::string();
  const uint32_t caps = effect->GetCaps();
  std::ostringstream out;
  out << Header(effect, origin);
  out << ((caps & kEffectCapTransition) ? "A transition from the first input to the second.\n"
                                        : "A filter of one input.\n");
  if (caps & kEffectCapUsesFrames) out << "It reads frames at other times of its input.\n";
  if (caps & kEffectCapVariesOverTime) out << "Its output changes over time even with constant parameters.\n";

  ComSmartPtr<IVideoEffect> shared = ComSmartPtr<IVideoEffect>::Share(effect);
  ComSmartPtr<IParamToolTip> tips = shared.Query<IParamToolTip>(IID_ParamToolTip);
  out << "Parameters:\n";
  ForEachParameter(effect, [&](unsigned int index, const EffectParamSetup& setup) {
    out << "  " << ParameterLine(setup) << "\n";
    const char* tip = tips ? tips->EnumToolTip(index) : nullptr;
    if (tip != nullptr && tip[0] != '\0') out << "    " << Text(tip, 1024) << "\n";
  });
  bool anyPreset = false;
  for (unsigned int i = 0; i < kMaxListed; ++i) {
    const char* preset = effect->EnumPreset(i);
    if (preset == nullptr) break;
    out << (anyPreset ? "" : "Factory presets:\n") << "  " << Text(preset, 1024) << "\n";
    anyPreset = true;
  }
  if (host != nullptr) {
    const HostInfo info = host->GetHostInfo();
    if (info.helpFile != nullptr && info.helpFile[0] != '\0') out << "Help file: " << Text(info.helpFile, 4096) << "\n";
  }
  return out.str();
}

std::string LibraryReport(const std::string& folder, const std::vector<EffectLibraries::BundleRecord>& bundles) {
  std::ostringstream out;
  out << "Effect libraries in " << (folder.empty() ? "no folder" : folder) << ":\n";
  if (bundles.empty()) out << "  none\n";
  for (const EffectLibraries::BundleRecord& record : bundles) {
    out << "  " << record.bundle << ": ";
    if (record.refusal.empty()) {
      out << "family \"" << record.family << "\", " << record.effectCount
          << (record.effectCount == 1 ? " effect\n" : " effects\n");
    } else {
      out << "refused: " << record.refusal << "\n";
    }
  }
  return out.str();
}

}  // namespace Zoetra
