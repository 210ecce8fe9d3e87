// Plug-in bundles as an editor finds them: "<Name>.plugin" folders whose
// Info.plist describes the plug-in before it is loaded (entry point, match
// name, category, name, version and the PF flags it will declare).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HostSDK/AfterEffects/AE_Effect.h"

namespace Platform {
class Bundle;
}

namespace EditorEmulation {

// What Info.plist says of a plug-in.
struct PluginInfo {
  std::string path;        // the bundle folder
  std::string bundleName;  // its file name without ".plugin"
  std::string entryPoint;  // PFEntryPoint
  std::string matchName;   // PFMatchName: unique among plug-ins
  std::string category;    // PFCategory
  std::string name;        // PFName: shown to the user
  std::string effectId;    // PFEffectID (informational)
  uint32_t version = 0;    // PFVersion: what global setup sets as my_version
  uint32_t outFlags = 0;   // PFOutFlags
  uint32_t outFlags2 = 0;  // PFOutFlags2
};

// Reads and checks a plug-in's Info.plist; on failure `error` says why.
bool ReadPluginInfo(const std::string& path, PluginInfo* info, std::string* error);

// Every readable plug-in of a folder, by bundle name.
std::vector<PluginInfo> FindPlugins(const std::string& folder);

// The plug-in of a folder whose bundle name, match name or name is `name`.
bool FindPlugin(const std::string& folder, const std::string& name, PluginInfo* info, std::string* error);

// The editors' plug-in folder under the install root ($CORVANE_ROOT).
std::string DefaultPluginFolder();

// A plug-in whose executable is loaded and whose entry point is resolved.
// Owns the loaded bundle; the entry point is valid while this object lives.
class LoadedPlugin {
 public:
  static std::unique_ptr<LoadedPlugin> Load(const PluginInfo& info, std::string* error);
  ~LoadedPlugin();

  const PluginInfo& Info() const { return m_info; }
  PF_EffectEntryFunc Entry() const { return m_entry; }

 private:
  LoadedPlugin(PluginInfo info, std::unique_ptr<Platform::Bundle> bundle, PF_EffectEntryFunc entry);

  PluginInfo m_info;
  std::unique_ptr<Platform::Bundle> m_bundle;
  PF_EffectEntryFunc m_entry;
};

}  // namespace EditorEmulation
