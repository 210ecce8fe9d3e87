// Common::BaseBundle: a loadable bundle found by path, with "~" and "~user"
// expanded; the base of the loaders of bundles that the plug-in manager uses.
#pragma once

#include <memory>
#include <optional>

#include "Common/QXString.h"

namespace Platform {
class Bundle;
}

namespace Common {

// Expands a leading "~" (the current user's home) or "~name" (that user's
// home); any other path is answered as it is. The result names a directory.
// Empty when the user is unknown. The flag is accepted and not used.
std::optional<QXString> CreateURLByExpandingTildePath(const QXString& path, bool unused = false);

// Holds at most one loaded bundle and the path it was loaded from.
class BaseBundle {
 public:
  BaseBundle();
  BaseBundle(const BaseBundle&) = delete;
  BaseBundle& operator=(const BaseBundle&) = delete;
  virtual ~BaseBundle();

  // Unloads first; then loads the bundle at `path` (tilde forms expanded).
  // False for an empty path, an unknown user or a bundle that does not load.
  virtual bool load(const QXString& path);
  // Releases the bundle (if any) and forgets the path. The executable stays
  // mapped when the bundle's "CanUnloadDLLNow" answers false.
  virtual void unload();
  virtual bool isLoaded() const;

  // An exported function of the loaded bundle; null for a null name or when
  // nothing is loaded.
  void* getProcAddress(const char* name) const;
  // The path given to the successful load; empty when nothing is loaded.
  const QXString& getPath() const { return m_path; }

 private:
  std::unique_ptr<Platform::Bundle> m_bundle;
  QXString m_path;
};

}  // namespace Common
