// The exported entry points of Zoetra.bundle.
#include "Common/Posix/LibLinkPosix.h"
#include "Zoetra/Manager.h"

// A new manager object (IZoetra / IZoetra2) with one reference for the caller.
// Effect libraries are looked for in the folder that holds this bundle.
extern "C" __attribute__((visibility("default"))) IUnknown* GetZoetra() {
  const QXString folder = PathHelper::CreateURLWithCurrentBundlePath();
  IZoetra2* manager = Zoetra::CZoetra::Create(Zoetra::AcquireCore(std::string(folder.ConstData(), folder.Size())));
  return manager;
}

// Whether the bundle may be unloaded: no manager, frame processor or preset
// store of it is alive.
extern "C" __attribute__((visibility("default"))) bool CanUnloadDLLNow() { return Zoetra::ModuleCanUnload(); }
