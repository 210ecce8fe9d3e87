// A stand-in editor plug-in: it links the manager link as a real plug-in does,
// so the bundle it finds itself in is its own, not the test program's.
#include <cstring>

#include "Common/Posix/LibLinkPosix.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

// Loads the manager the way a plug-in does and copies its "Location" setting
// into `out`; false when no manager is found.
EXPORT bool ProbeManagerLocation(char* out, int size) {
  CLibLink link;
  if (!link.Load()) return false;
  return link.GetManager()->GetEffectSetting("", 0, "Location", out, size);
}

// Copies the bundle PathHelper finds for this plug-in into `out`.
EXPORT void ProbeOwnBundle(char* out, int size) {
  QXString bundle = PathHelper::CreateURLWithCurrentBundle();
  std::strncpy(out, bundle.ConstData(), static_cast<size_t>(size) - 1);
  out[size - 1] = '\0';
}
