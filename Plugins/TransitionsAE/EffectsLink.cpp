#include "Plugins/TransitionsAE/EffectsLink.h"

#include <mutex>

#include "Common/Posix/LibLinkPosix.h"

namespace TransitionsAE {
namespace {

std::mutex g_linkLock;
CLibLink EffectsLink;

}  // namespace

ComSmartPtr<IZoetra2> LoadEffectsManager() {
  std::lock_guard<std::mutex> lock(g_linkLock);
  if (!EffectsLink.Load()) return ComSmartPtr<IZoetra2>();
  return ComSmartPtr<IZoetra2>::Share(EffectsLink.GetManager());
}

bool IsEffectsLinkLoaded() {
  std::lock_guard<std::mutex> lock(g_linkLock);
  return EffectsLink.IsLoaded();
}

void FreeEffectsLink() {
  std::lock_guard<std::mutex> lock(g_linkLock);
  EffectsLink.Free();
}

}  // namespace TransitionsAE
