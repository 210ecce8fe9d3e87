// The preset store's reader on any file named by the "Preset Path" setting:
// a whole preset of the effect, or none, and the preset to load untouched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Contract/EffectPreset.h"
#include "Zoetra/PresetStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Fuzz::WriteScratchFile("preset.plist", data, size);
  CEffectPreset preset;
  std::strcpy(preset.presetName, "untouched");
  const int32_t result = Zoetra::LoadPreset("Transitions", 3, path, &preset);
  if (result != Zoetra::kPresetOk) {
    Fuzz::Require(std::strcmp(preset.presetName, "untouched") == 0 && preset.params.empty(),
                  "a refused preset changes nothing");
  } else {
    Fuzz::Require(preset.params.size() <= CEffectPreset::kMaxParams, "a preset holds at most kMaxParams values");
  }
  return 0;
}
