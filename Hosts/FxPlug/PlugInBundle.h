// FxPlug bundles as an editor finds them: Info.plist lists the plug-in
// classes before anything is loaded; the executable's one entry point makes
// an instance of a listed class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostSDK/FxPlug/FxPlugEntry.h"

namespace Platform {
class Bundle;
}

namespace FxEmulation {

// One entry of the bundle's plug-in list.
struct PlugInClass {
  std::string className;
  std::string displayName;
  std::string group;
  std::string uniqueId;      // a UUID
  std::string effectFamily;  // the effect it stands for (informational)
  long long effectId = -1;
};

// Reads and checks the plug-in list of the bundle at `path`: every entry
// has a class name (letters, digits, '_'), a display name, a group and a
// UUID, and no two entries share a class name or a UUID. On failure `error`
// says why.
bool ReadPlugInList(const std::string& path, std::vector<PlugInClass>* classes, std::string* error);

// TransitionsFx.bundle in the editors' FxPlug folder under $CORVANE_ROOT.
std::string DefaultBundlePath();

// A bundle whose executable is loaded and whose entry point is resolved.
// Owns the loaded bundle; every instance made through it must be gone
// before it is destroyed.
class LoadedPlugInBundle {
 public:
  static std::shared_ptr<LoadedPlugInBundle> Load(const std::string& path, std::string* error);
  ~LoadedPlugInBundle();

  const std::vector<PlugInClass>& Classes() const { return m_classes; }
  // The listed class of that name, or null.
  const PlugInClass* FindClass(const std::string& className) const;
  FxPlugCreateInstanceFunc Create() const { return m_create; }

 private:
  LoadedPlugInBundle(std::vector<PlugInClass> classes, std::unique_ptr<Platform::Bundle> bundle,
                     FxPlugCreateInstanceFunc create);

  std::vector<PlugInClass> m_classes;
  std::unique_ptr<Platform::Bundle> m_bundle;
  FxPlugCreateInstanceFunc m_create;
};

}  // namespace FxEmulation
