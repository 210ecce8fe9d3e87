// Lists the effects of the effect library it is built with, for the build
// of the per-effect plug-in bundles: one line "family<TAB><name>", then one
// line per effect "effect<TAB><id><TAB><capability bits><TAB><name>".
// Exit status 1 when the library's descriptor or an effect is unusable.
#include <cstdio>

#include "Contract/EffectInterfaces.h"
#include "Contract/EffectLibrary.h"

extern "C" const EffectLibraryDescriptor* GetEffectLibrary();

int main() {
  const EffectLibraryDescriptor* library = GetEffectLibrary();
  if (library == nullptr || library->version != kEffectLibraryVersion || library->family == nullptr ||
      library->createEffect == nullptr) {
    return 1;
  }
  std::printf("family\t%s\n", library->family);
  for (uint32_t id = 0; id < library->effectCount; ++id) {
    IVideoEffect* effect = library->createEffect(id);
    if (effect == nullptr || effect->GetName() == nullptr) return 1;
    std::printf("effect\t%u\t%u\t%s\n", id, effect->GetCaps(), effect->GetName());
    effect->Release();
  }
  return 0;
}
