// EffectLibraries: the effect-library bundles found in one folder (the folder
// that holds Zoetra.bundle), each answering one family of effects.
//
// The folder is searched once, on first use: every "<Name>.bundle" in it
// except the manager's own and the out-of-process client bundle is loaded and
// asked for its "GetEffectLibrary" descriptor (Contract/EffectLibrary.h). A
// bundle that does not load, has no such entry point, or whose descriptor is
// malformed (wrong version, null, empty or overlong family, no create
// function, no effects) is unloaded again; of two libraries with the same
// family the first in name order is kept. What became of every bundle, and
// why a refused one was refused, is recorded for the manager's reports.
// The object owns the loaded bundles. On destruction a library whose
// descriptor says it cannot be unloaded (effects still alive) stays mapped.
// Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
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

  // What became of one bundle of the folder: the family it answers with its
  // effect count, or why it was refused.
  struct BundleRecord {
    std::string bundle;  // file name, e.g. "Transitions.bundle"
    std::string family;  // empty when refused
    unsigned int effectCount = 0;
    std::string refusal;  // empty when loaded
  };
  // Every candidate bundle, in name order.
  std::vector<BundleRecord> Bundles();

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
  // Loads the bundle at `path` into `library`; the reason when it is refused.
  static std::optional<std::string> LoadLibrary(const std::string& path, Library* library);
  // Why a library of `family` cannot be kept: an earlier one answers it.
  std::optional<std::string> FamilyTakenLocked(const std::string& family) const;

  const std::string m_folder;
  std::mutex m_mutex;
  bool m_scanned = false;
  std::vector<Library> m_libraries;
  std::vector<BundleRecord> m_records;
};

}  // namespace Zoetra
