#include "Hosts/AfterEffects/PluginBundle.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "Platform/Bundle.h"
#include "Platform/InstallPaths.h"

namespace EditorEmulation {
namespace {

constexpr char kPluginSuffix[] = ".plugin";

std::optional<uint32_t> ParseHex(const std::string& text) {
  if (text.size() < 3 || text.size() > 10 || text.compare(0, 2, "0x") != 0) return std::nullopt;
  if (text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) return std::nullopt;
  return static_cast<uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
}

std::string BundleName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() > sizeof kPluginSuffix - 1) name.resize(name.size() - (sizeof kPluginSuffix - 1));
  return name;
}

}  // namespace

bool ReadPluginInfo(const std::string& path, PluginInfo* info, std::string* error) {
  std::optional<Platform::BundleInfo> bundle = Platform::BundleInfo::Read(path);
  if (!bundle) {
    *error = "no readable Info.plist in " + path;
    return false;
  }
  PluginInfo read;
  read.path = path;
  read.bundleName = BundleName(path);
  struct Text {
    const char* key;
    std::string* field;
  };
  const Text texts[] = {{"PFEntryPoint", &read.entryPoint}, {"PFMatchName", &read.matchName},
                        {"PFCategory", &read.category},     {"PFName", &read.name},
                        {"PFEffectID", &read.effectId}};
  for (const Text& text : texts) {
    std::optional<std::string> value = bundle->GetString(text.key);
    if (!value || value->empty()) {
      *error = path + ": Info.plist has no " + text.key;
      return false;
    }
    *text.field = *value;
  }
  struct Number {
    const char* key;
    uint32_t* field;
  };
  const Number numbers[] = {{"PFVersion", &read.version}, {"PFOutFlags", &read.outFlags}, {"PFOutFlags2", &read.outFlags2}};
  for (const Number& number : numbers) {
    std::optional<std::string> value = bundle->GetString(number.key);
    std::optional<uint32_t> parsed = value ? ParseHex(*value) : std::nullopt;
    if (!parsed) {
      *error = path + ": Info.plist has no hexadecimal " + number.key;
      return false;
    }
    *number.field = *parsed;
  }
  *info = read;
  return true;
}

std::vector<PluginInfo> FindPlugins(const std::string& folder) {
  std::vector<PluginInfo> plugins;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return plugins;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const size_t suffix = sizeof kPluginSuffix - 1;
    if (name[0] == '.' || name.size() <= suffix || name.compare(name.size() - suffix, suffix, kPluginSuffix) != 0) {
      continue;
    }
    PluginInfo info;
    std::string error;
    if (ReadPluginInfo(folder + "/" + name, &info, &error)) plugins.push_back(info);
  }
  closedir(dir);
  std::sort(plugins.begin(), plugins.end(),
            [](const PluginInfo& a, const PluginInfo& b) { return a.bundleName < b.bundleName; });
  return plugins;
}

bool FindPlugin(const std::string& folder, const std::string& name, PluginInfo* info, std::string* error) {
  for (const PluginInfo& plugin : FindPlugins(folder)) {
    if (plugin.bundleName == name || plugin.matchName == name || plugin.name == name) {
      *info = plugin;
      return true;
    }
  }
  *error = "no plug-in named \"" + name + "\" in " + folder;
  return false;
}

std::string DefaultPluginFolder() { return Platform::InstallRootPrefix() + "/" + AEHOST_PLUGIN_FOLDER; }

LoadedPlugin::LoadedPlugin(PluginInfo info, std::unique_ptr<Platform::Bundle> bundle, PF_EffectEntryFunc entry)
    : m_info(std::move(info)), m_bundle(std::move(bundle)), m_entry(entry) {}

LoadedPlugin::~LoadedPlugin() { Platform::ReleaseBundle(std::move(m_bundle)); }

std::unique_ptr<LoadedPlugin> LoadedPlugin::Load(const PluginInfo& info, std::string* error) {
  std::unique_ptr<Platform::Bundle> bundle = Platform::Bundle::Open(info.path);
  if (!bundle) {
    *error = info.path + ": the plug-in's executable does not load";
    return nullptr;
  }
  auto entry = bundle->GetFunction<PF_EffectEntryFunc>(info.entryPoint.c_str());
  if (entry == nullptr) {
    *error = info.path + ": no entry point " + info.entryPoint;
    Platform::ReleaseBundle(std::move(bundle));
    return nullptr;
  }
  return std::unique_ptr<LoadedPlugin>(new LoadedPlugin(info, std::move(bundle), entry));
}

}  // namespace EditorEmulation
