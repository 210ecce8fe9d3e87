#include "Tools/EffectCatalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace Tools {

namespace {

// Effect ids are dense; a family holds far fewer than this.
constexpr unsigned kMaxEffects = 4096;
// Parameters and presets read from one effect at most.
constexpr unsigned kMaxParams = 256;
constexpr unsigned kMaxPresets = 256;

std::string BoundedText(const char* text, size_t size) {
  if (!text) return std::string();
  return std::string(text, strnlen(text, size));
}

}  // namespace

int ParamDescription::ItemCount() const {
  if (Type() != kParamPopup) return 0;
  return std::clamp(setup.itemCount, 0, kMaxPopupItems);
}

std::string ParamDescription::Item(int i) const {
  if (i < 0 || i >= ItemCount()) return std::string();
  return BoundedText(setup.items[i], kPopupItemSize);
}

std::string MatchKey(const std::string& text) {
  std::string key;
  for (unsigned char c : text) {
    if (std::isalnum(c)) key.push_back(static_cast<char>(std::tolower(c)));
  }
  return key;
}

EffectDescription EffectCatalog::Describe(IVideoEffect* effect, unsigned id) {
  EffectDescription description;
  description.id = id;
  description.name = BoundedText(effect->GetName(), 256);
  description.caps = effect->GetCaps();
  void* gpu = nullptr;
  if (effect->QueryInterface(IID_VideoGPUEffect, &gpu) == S_OK && gpu) {
    description.hasGpuFace = true;
    static_cast<IUnknown*>(gpu)->Release();
  }
  for (unsigned i = 0; i < kMaxParams; ++i) {
    ParamDescription param;
    std::memset(&param.setup, 0, sizeof param.setup);
    if (!effect->EnumParam(i, &param.setup)) break;
    param.index = i;
    param.name = BoundedText(param.setup.name, sizeof param.setup.name);
    description.params.push_back(param);
  }
  for (unsigned p = 0; p < kMaxPresets; ++p) {
    const char* name = effect->EnumPreset(p);
    if (!name) break;
    PresetDescription preset;
    preset.name = BoundedText(name, 256);
    for (unsigned i = 0; i < description.params.size(); ++i) {
      EffectParam value{};
      if (!effect->EnumPresetData(p, i, &value)) break;
      preset.values.push_back(value);
    }
    description.presets.push_back(preset);
  }
  return description;
}

ComSmartPtr<IVideoEffect> EffectCatalog::Create(unsigned id) const {
  return ComSmartPtr<IVideoEffect>(m_manager ? m_manager->CreateEffect(m_family.c_str(), id) : nullptr);
}

std::vector<EffectDescription> EffectCatalog::All() const {
  std::vector<EffectDescription> effects;
  for (unsigned id = 0; id < kMaxEffects; ++id) {
    ComSmartPtr<IVideoEffect> effect = Create(id);
    if (!effect) break;
    effects.push_back(Describe(effect.Get(), id));
  }
  return effects;
}

Status EffectCatalog::Find(const std::string& nameOrId, EffectDescription& effect) const {
  unsigned id = 0;
  const char* end = nameOrId.data() + nameOrId.size();
  auto [ptr, error] = std::from_chars(nameOrId.data(), end, id);
  if (!nameOrId.empty() && error == std::errc() && ptr == end) {
    ComSmartPtr<IVideoEffect> instance = Create(id);
    if (!instance) return Status::Error("unknown effect id " + nameOrId + " in family " + m_family);
    effect = Describe(instance.Get(), id);
    return Status::Ok();
  }
  const std::string key = MatchKey(nameOrId);
  for (const EffectDescription& candidate : All()) {
    if (!key.empty() && MatchKey(candidate.name) == key) {
      effect = candidate;
      return Status::Ok();
    }
  }
  return Status::Error("unknown effect '" + nameOrId + "' in family " + m_family + " (see transitions list)");
}

}  // namespace Tools
