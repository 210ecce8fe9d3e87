#include "tests/AfterEffects/AETestSupport.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <gtest/gtest.h>

#include "Common/RegistryHelper.h"
#include "Platform/PipedProcess.h"
#include "Platform/PreferenceFolders.h"
#include "Zoetra/EffectSettings.h"
#include "Zoetra/PresetStore.h"

namespace AETest {

std::string LayoutFolder() { return AE_TEST_LAYOUT; }
std::string RealPluginFolder() { return AE_REAL_PLUGINS; }
std::string BuildRoot() { return CORVANE_BUILD_ROOT; }
std::string ClientRoot() { return AE_TEST_CLIENT_ROOT; }
std::string EmptyRoot() { return AE_TEST_EMPTY_ROOT; }
std::string AEHostProgram() { return AEHOST_PROGRAM; }

ScratchHome::ScratchHome(const std::string& root) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/aetest-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) ADD_FAILURE() << "no scratch folder";
  m_path = pattern;
  const std::pair<const char*, std::string> values[] = {
      {"HOME", m_path}, {"XDG_CONFIG_HOME", m_path + "/config"}, {"CORVANE_ROOT", root}};
  for (const auto& [name, value] : values) {
    const char* old = getenv(name);
    m_saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
}

ScratchHome::~ScratchHome() {
  for (const auto& [name, value] : m_saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> ScratchHome::PresetFiles(const std::string& family, unsigned int effectId) const {
  std::vector<std::string> names;
  const std::string folder = Zoetra::PresetFolder(family, effectId, false);
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void ScratchHome::SetEffectSetting(const std::string& family, std::optional<unsigned int> effectId,
                                   const std::string& key, const std::string& value) const {
  const std::string registryKey =
      effectId ? Zoetra::EffectSettingsKey(family, *effectId) : std::string("Zoetra\\") + family;
  ASSERT_TRUE(RegistryHelper::SetRegistryKey(registryKey.c_str(), key.c_str(), value.c_str(), Platform::kUserDomain));
}

HostConfig ConfigFor(Application application, std::optional<Version> version) {
  HostConfig config;
  config.profile = DefaultProfile(application);
  if (version) config.profile.version = *version;
  return config;
}

std::unique_ptr<PluginHost> OpenPlugin(const std::string& folder, const std::string& bundle, const HostConfig& config) {
  PluginInfo info;
  std::string error;
  if (!ReadPluginInfo(folder + "/" + bundle + ".plugin", &info, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  std::unique_ptr<PluginHost> host = PluginHost::Open(info, config, &error);
  if (!host) ADD_FAILURE() << error;
  return host;
}

Applied Apply(const std::string& folder, const std::string& bundle, const HostConfig& config) {
  Applied applied;
  applied.host = OpenPlugin(folder, bundle, config);
  if (!applied.host) return applied;
  applied.setupError = applied.host->GlobalSetup();
  if (applied.setupError == PF_Err_NONE) applied.instance = applied.host->Apply(&applied.applyError);
  return applied;
}

int PositionOf(const std::vector<HostParam>& params, const std::string& name) {
  for (size_t i = 0; i < params.size(); ++i) {
    if (name == params[i].def.name) return static_cast<int>(i);
  }
  return -1;
}

const HostParam& Named(const std::vector<HostParam>& params, const std::string& name) {
  const int position = PositionOf(params, name);
  EXPECT_GE(position, 0) << "no parameter " << name;
  return params[static_cast<size_t>(std::max(position, 0))];
}

std::string TestName(const std::string& name) {
  std::string text = name;
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

namespace {

// A function of the test library as the plug-in manager loaded it; null while it is not loaded.
void* TestLibraryFunction(const char* name) {
  const std::string path = LayoutFolder() + "/AETestEffects.bundle/Contents/Linux/AETestEffects";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void* function = dlsym(library, name);
  dlclose(library);  // still loaded by the manager
  return function;
}

}  // namespace

ProgramRun RunAEHost(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {AEHostProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string error;
  std::unique_ptr<Platform::PipedProcess> process =
      Platform::PipedProcess::Start(argv, Platform::PipedProcess::Pipe::kReadOutput, &error);
  ProgramRun run;
  if (!process) {
    ADD_FAILURE() << error;
    return run;
  }
  char buffer[4096];
  size_t read = 0;
  while ((read = process->Read(buffer, sizeof buffer)) > 0) run.output.append(buffer, read);
  run.exitCode = process->Finish().value_or(-1);
  run.errorLine = process->LastErrorLine();
  return run;
}

int TestEffectsMade() {
  auto made = reinterpret_cast<int (*)()>(TestLibraryFunction("AETestEffectsMade"));
  return made != nullptr ? made() : 0;
}

AETestRenderRecord LastProbeRender() {
  AETestRenderRecord record;
  auto last = reinterpret_cast<void (*)(AETestRenderRecord*)>(TestLibraryFunction("AETestLastRender"));
  if (last != nullptr) last(&record);
  return record;
}

}  // namespace AETest
