// The export the plug-in manager looks for: the descriptor of this library.
#include "Effects/Transitions/TransitionEffect.h"
#include "Contract/EffectLibrary.h"

namespace {

IVideoEffect* CreateTransition(uint32_t effectId) {
  const Transitions::TransitionInfo* info = Transitions::FindTransition(effectId);
  if (!info) return nullptr;
  return static_cast<IVideoGPUEffect*>(new Transitions::TransitionEffect(*info));
}

bool CanUnloadTransitions() { return Transitions::LiveEffectCount() == 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const EffectLibraryDescriptor* GetEffectLibrary() {
  static const EffectLibraryDescriptor descriptor = {
      kEffectLibraryVersion,
      "Transitions",
      static_cast<uint32_t>(Transitions::AllTransitions().size()),
      &CreateTransition,
      &CanUnloadTransitions,
  };
  return &descriptor;
}
