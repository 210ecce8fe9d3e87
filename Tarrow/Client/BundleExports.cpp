// The entry point of TarrowClient.bundle.
#include "Common/LibZoetra.h"
#include "Tarrow/Client/EffectsCreator.h"

// Records the plug-in manager for the whole bundle and answers a new creator
// holding one reference for the caller.
extern "C" __attribute__((visibility("default"))) IOutOfProcessEffectsCreator* GetOutOfProcessEffectsCreator(
    IZoetra* manager) {
  InitLibZoetra(manager);
  return new TWC::EffectsCreator(manager, TWC::EffectsCreator::ServerApplicationPath());
}
