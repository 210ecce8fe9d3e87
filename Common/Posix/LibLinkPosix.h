// CLibLink: the link from a deliverable to the plug-in manager (Zoetra.bundle),
// and PathHelper, which finds the bundle that holds the running code.
#pragma once

#include <memory>

#include "Common/QXString.h"
#include "Contract/ZoetraInterfaces.h"

namespace Platform {
class Bundle;
}

// Loads the plug-in manager on demand and holds one reference to its IZoetra2
// face together with the bundle it came from. One per deliverable; not
// thread-safe (its owner serialises use).
class CLibLink {
 public:
  CLibLink();
  CLibLink(const CLibLink&) = delete;
  CLibLink& operator=(const CLibLink&) = delete;
  ~CLibLink();

  // Loads the manager unless it is loaded already: "Zoetra.bundle" beside the
  // bundle of the running code first, then in the shared folder. Searches again
  // on every call until one succeeds. Answers whether the manager is loaded.
  bool Load();
  // Loads the manager from the bundle at `path` (a manager already held is
  // freed first). False for an empty path, a bundle that does not load, one
  // without "GetZoetra", or one whose object does not answer IID_Zoetra2.
  bool Load(const QXString& path);

  // The manager's GL resource manager (loading first); null without a manager.
  IResourceManagerGL* GetResourceManagerGL();

  // Releases the manager. The bundle is released too unless its
  // "CanUnloadDLLNow" answers false, in which case it stays loaded and held.
  void Free();

  // The manager (no reference added), or null.
  IZoetra2* GetManager() const { return m_pManager; }
  bool IsLoaded() const { return m_pManager != nullptr; }

 private:
  IZoetra2* m_pManager = nullptr;
  std::unique_ptr<Platform::Bundle> m_bundle;
};

// Where the running code lives. A plug-in is the shared object that contains
// this code; an application is the program itself (/proc/self/exe). Paths are
// absolute directory paths; empty means unknown.
namespace PathHelper {

// The bundle that holds the running code: its executable's path with three
// components removed (file name, "Linux", "Contents").
QXString CreateURLWithCurrentBundle();

// The folder that contains that bundle.
QXString CreateURLWithCurrentBundlePath();

// `path` with `count` trailing components removed; empty when it has too few.
QXString RemoveLastComponents(const QXString& path, int count);

}  // namespace PathHelper
