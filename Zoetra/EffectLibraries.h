// EffectLibraries: the effect-library bundles found in one folder (the folder
// that holds Zoetra.bundle), each answering one family of effects.
//
// The folder is searched once, on first use: every "<Name>.bundle" in it
// except the manager's own and the out-of-process client bundle is loaded and
// asked for its "GetEffectLibrary" descriptor (Zoetra/EffectLibrary.h). A
// bundle without that entry point, or whose descriptor is malformed (wrong
// version, null or empty family, no create function), is unloaded again; of
// two libraries with the same family the first in name order is kept.
// The object owns the loaded bundles. On destruction a library whose
// descriptor says it cannot be unloaded (effects still alive) stays mapped.
// Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Contract/EffectInterfaces.h"
#include "Contract/EffectLibrary.h"

namespace Platform {
class Bundle;
}

namespace Zoetra {

class EffectLibraries {
 public:
  // Libraries are looked for in `folder` (an absolute directory path; empty
  // means there are none).
  explicit EffectLibraries(std::string folder);
  EffectLibraries(const EffectLibraries&) = delete;
  EffectLibraries& operator=(const EffectLibraries&) = delete;
  ~EffectLibraries();

  // A fresh effect (one reference for the caller), or null for an unknown
  // family or id.
  IVideoEffect* CreateEffect(const char* family, unsigned int effectId);

  // Family names and effect counts of the libraries found.
  struct Family {
    std::string name;
    unsigned int effectCount;
  };
  std::vector<Family> Families();

  // False while some library reports live objects.
  bool CanUnload();

  const std::string& Folder() const { return m_folder; }

 private:
  struct Library {
    std::unique_ptr<Platform::Bundle> bundle;
    const EffectLibraryDescriptor* descriptor = nullptr;
    std::string family;
  };

  void ScanLocked();
  static bool LoadLibrary(const std::string& path, Library* library);

  const std::string m_folder;
  std::mutex m_mutex;
  bool m_scanned = false;
  std::vector<Library> m_libraries;
};

}  // namespace Zoetra
