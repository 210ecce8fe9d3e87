// User presets of the manager: one property-list file per preset.
//
// The presets of effect <id> of family <family> live in the user's
// preferences folder, in "com.corvane.zoetra.presets/<family>/<id>/", one
// "<preset name>.plist" each. A file is an XML property list whose root
// dictionary holds:
//   "Format"      "com.corvane.zoetra.preset"
//   "Version"     1
//   "Family"      family name          "EffectId"   effect id
//   "EffectName"  effect name          "PresetName" preset name
//   "Flag"        the preset's flag byte
//   "SavedAt"     microseconds since 1970 (orders the presets of an effect)
//   "Parameters"  array of dictionaries { "Type": ParamType, "Data": 8 bytes }
// Files are written to a temporary file in the same folder and moved into
// place in one step, so a reader never sees half a preset and an existing
// preset is never replaced. A file that is not a complete preset of the
// store's effect is refused whole, as is one that fails the size and depth
// checks of Platform/PropertyListFile.h.
#pragma once

#include <cstdint>
#include <string>

#include "Common/ComSupport.h"
#include "Contract/EffectPreset.h"
#include "Contract/ZoetraInterfaces.h"
#include "Zoetra/ModuleObjects.h"

namespace Zoetra {

// Result codes of the preset store (0 is success).
constexpr int32_t kPresetOk = 0;

// The folder of one effect's presets (ending in '/'); with `create`, missing
// folders are made. Empty when the user's preferences folder is unknown or
// the folder cannot be made.
std::string PresetFolder(const std::string& family, unsigned int effectId, bool create);

// Names the preset ("<effect name> <date and time>", made unique in the
// folder), writes it and fills preset->presetName. The preset's family must be
// the store's family (or empty).
int32_t SavePreset(const std::string& family, unsigned int effectId, CEffectPreset* preset);

// Reads the preset at `path` (absolute, or a file name in the effect's
// folder, with or without ".plist"); with an empty path the most recently
// saved preset of the effect. `preset` is changed only on success.
int32_t LoadPreset(const std::string& family, unsigned int effectId, const std::string& path,
                   CEffectPreset* preset);

// The store object handed to hosts for one effect. Load follows the effect
// setting "Preset Path" when it is set.
class CPresetStore final : public ComObject<IPresetStore> {
 public:
  // A new store with one reference for the caller.
  static IPresetStore* Create(std::string family, unsigned int effectId) {
    return new CPresetStore(std::move(family), effectId);
  }

  int32_t Load(int reserved1, CEffectPreset* preset, int reserved2) override;
  int32_t Save(int reserved1, CEffectPreset* preset, int reserved2) override;

 private:
  CPresetStore(std::string family, unsigned int effectId);
  ~CPresetStore() override = default;

  const std::string m_family;
  const unsigned int m_effectId;
  LiveObjectToken m_live;
};

}  // namespace Zoetra
