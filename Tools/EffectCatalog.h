// EffectCatalog: the effects of one family as the plug-in manager creates
// them (ids are dense from 0), each described once: name, capability bits,
// whether it has a GPU face, its parameter descriptions and its factory
// presets. Everything an effect reports is copied with bounds, so a malformed
// name or item list cannot run past its slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Tools/Status.h"

namespace Tools {

struct ParamDescription {
  unsigned index = 0;  // the effect's parameter index
  std::string name;
  EffectParamSetup setup{};  // as reported, with popup names terminated
  ParamType Type() const { return static_cast<ParamType>(setup.defaultValue.type); }
  int ItemCount() const;     // popup items the host will read (0..10)
  std::string Item(int i) const;
};

struct PresetDescription {
  std::string name;
  std::vector<EffectParam> values;  // one per parameter the preset sets
};

struct EffectDescription {
  unsigned id = 0;
  std::string name;
  uint32_t caps = 0;
  bool hasGpuFace = false;
  std::vector<ParamDescription> params;  // every parameter, groups included
  std::vector<PresetDescription> presets;
};

class EffectCatalog {
 public:
  // `manager` is not owned and must outlive the catalog.
  EffectCatalog(IZoetra2* manager, std::string family) : m_manager(manager), m_family(std::move(family)) {}

  const std::string& Family() const { return m_family; }

  // Every effect of the family, by id.
  std::vector<EffectDescription> All() const;
  // The effect named `nameOrId`: a decimal id, or a name compared without
  // regard to case, spaces and punctuation.
  Status Find(const std::string& nameOrId, EffectDescription& effect) const;
  // A fresh in-process instance of effect `id` (empty when the manager has none).
  ComSmartPtr<IVideoEffect> Create(unsigned id) const;

  // Reads name, caps, parameters and presets from a live effect.
  static EffectDescription Describe(IVideoEffect* effect, unsigned id);

 private:
  IZoetra2* m_manager;
  std::string m_family;
};

// `text` in lower case without spaces and punctuation, for forgiving matches.
std::string MatchKey(const std::string& text);

}  // namespace Tools
