// The bundle's one export: the stand-in for the runtime's class look-up.
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "HostSDK/FxPlug/FxPlugEntry.h"
#include "Plugins/TransitionsFx/FxHostBase.h"
#include "Plugins/TransitionsFx/FxPlugClasses.h"

namespace TransitionsFx {

const FxPlugClassEntry* FindPlugInClass(const char* className) {
  if (className == nullptr) return nullptr;
  for (size_t i = 0; i < kPlugInClassCount; ++i) {
    if (std::strcmp(kPlugInClasses[i].className, className) == 0) return &kPlugInClasses[i];
  }
  return nullptr;
}

}  // namespace TransitionsFx

extern "C" __attribute__((visibility("default"))) FxBaseEffect* FxPlugCreateInstance(const char* className,
                                                                                    FxAPIManager* apiManager) {
  const FxPlugClassEntry* entry = TransitionsFx::FindPlugInClass(className);
  if (entry == nullptr) return nullptr;
  try {
    std::unique_ptr<CFxTransitionsHostBase> instance(entry->make());
    if (!instance || !instance->initWithAPIManager(apiManager)) return nullptr;
    return instance.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

static_assert(std::is_same_v<decltype(&FxPlugCreateInstance), FxPlugCreateInstanceFunc>);
