#include "Plugins/TransitionsAE/ParamLayout.h"

#include <cstring>

namespace TransitionsAE {

bool IsGroupEnd(const EffectParamSetup& setup) {
  unsigned char flag = 0;
  std::memcpy(&flag, reinterpret_cast<const unsigned char*>(&setup) + offsetof(EffectParamSetup, groupEnd), 1);
  return flag != 0;
}

std::vector<EffectParamSlot> ReadParamLayout(IVideoEffect* effect) {
  std::vector<EffectParamSlot> slots;
  if (effect == nullptr) return slots;
  std::vector<unsigned int> openGroups;
  unsigned int shown = 0;
  for (unsigned int i = 0; i < kMaxEffectParams; ++i) {
    EffectParamSlot slot{};
    std::memset(&slot.setup, 0, sizeof slot.setup);
    if (!effect->EnumParam(i, &slot.setup)) break;
    const uint32_t type = slot.setup.defaultValue.type;
    slot.shown = type <= kParamGroup;
    if (type == kParamGroup && !IsGroupEnd(slot.setup)) {
      openGroups.push_back(shown);
    } else if (type == kParamGroup) {
      slot.shown = !openGroups.empty();
      if (slot.shown) {
        slot.groupOffset = openGroups.back();
        openGroups.pop_back();
      }
    }
    if (slot.shown) slot.offset = shown++;
    slots.push_back(slot);
  }
  return slots;
}

unsigned int ShownCount(const std::vector<EffectParamSlot>& slots) {
  unsigned int count = 0;
  for (const EffectParamSlot& slot : slots) count += slot.shown ? 1 : 0;
  return count;
}

}  // namespace TransitionsAE
