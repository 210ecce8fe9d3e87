/*
 * Implements the helpers shared by the FxPlug tests: paths fixed by the build, a scratch home for
 * one test, and ways to open a class in an emulated host and inspect it. ScratchHome points HOME,
 * XDG_CONFIG_HOME and CORVANE_ROOT at a fresh folder, and tests construct it before opening
 * anything, so preference and preset files land there. Open loads a bundle and then creates one
 * class's instance from it. The lookup helpers read the instance's parameter store and journal,
 * and record a missing parameter as a test failure. RenderCrossDissolve chains Open and
 * RenderFrame for the build's Cross Dissolve.
 */
#include "tests/FxPlug/FxTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "Hosts/FxPlug/FrameRender.h"
#include "Zoetra/PresetStore.h"

namespace FxTest {

// Each path comes from a macro set by the build, so nothing is looked up at run time.
std::string TestBundle() { return FX_TEST_BUNDLE; }
std::string RealBundle() { return FX_REAL_BUNDLE; }
std::string BuildRoot() { return CORVANE_BUILD_ROOT; }
std::string EmptyRoot() { return FX_TEST_EMPTY_ROOT; }
std::string FxHostProgram() { return FXHOST_PROGRAM; }

// m_folder is declared before m_environment, so the folder exists before the variables that name
// it are set; HOME is the folder itself and XDG_CONFIG_HOME is its "config" child.
ScratchHome::ScratchHome(const std::string& root) : m_folder("fxtest") {
  m_environment.Set("HOME", m_folder.Path().string());
  m_environment.Set("XDG_CONFIG_HOME", m_folder.File("config"));
  m_environment.Set("CORVANE_ROOT", root);
}

// Asks the preset store which folder it uses for family "FxTest" in the current environment. An
// empty name or a folder that does not exist gives an empty list, so a test sees zero files before
// any save.
std::vector<std::string> ScratchHome::PresetFiles(unsigned int effectId) const {
  std::vector<std::string> names;
  const std::string folder = Zoetra::PresetFolder("FxTest", effectId, false);
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
  // The full paths are sorted so that results do not depend on the order in which the directory is
  // iterated.
  std::sort(names.begin(), names.end());
  return names;
}

// Convenience overload: only the application and the withheld services differ from a default
// HostConfig.
Opened Open(const std::string& bundle, const std::string& className, Application application,
            std::set<std::string> withheld) {
  HostConfig config;
  config.application = application;
  config.withheld = std::move(withheld);
  return Open(bundle, className, config);
}

Opened Open(const std::string& bundle, const std::string& className, const HostConfig& config) {
  Opened opened;
  opened.bundle = LoadedPlugInBundle::Load(bundle, &opened.error);
  // When the load fails, instance stays null and the loader has filled in error, so callers only
  // need to test instance.
  if (!opened.bundle) return opened;
  opened.instance = PlugInInstance::Create(opened.bundle, className, config, &opened.error);
  return opened;
}

CFxTransitionsHostBase& PlugIn(const PlugInInstance& instance) {
  // Assumes the effect object is a CFxTransitionsHostBase; static_cast does no run-time check.
  return *static_cast<CFxTransitionsHostBase*>(instance.Effect());
}

const HostParam& Param(const PlugInInstance& instance, FxParameterId id) {
  // A shared default parameter is returned after the failure is recorded, so callers can keep
  // reading fields without a null check; EXPECT is non-fatal, so the test goes on.
  static const HostParam none;
  const HostParam* param = instance.Parameters().Find(id);
  EXPECT_NE(param, nullptr) << "no parameter " << id;
  return param != nullptr ? *param : none;
}

ParamValue Value(const PlugInInstance& instance, FxParameterId id) {
  const HostParam& param = Param(instance, id);
  // Reads the value at time 0; a missing parameter, or a value the store cannot give, becomes a
  // default ParamValue.
  return instance.Parameters().Get(id, param.kind, 0).value_or(ParamValue{});
}

std::vector<FxParameterId> Ids(const PlugInInstance& instance) {
  std::vector<FxParameterId> ids;
  for (const HostParam& param : instance.Parameters().All()) ids.push_back(param.id);
  return ids;
}

std::vector<std::string> JournalLines(PlugInInstance& instance, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : instance.Journal().Lines()) {
    // rfind starting at position 0 can only match at the start, so this is a prefix test; an empty
    // prefix keeps every line.
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::optional<HostPicture> RenderCrossDissolve(Application application, double durationFrames, double frame,
                                               const HostPicture& from, const std::optional<HostPicture>& to,
                                               bool offerGPU, bool* usedGPU) {
  HostConfig config;
  config.application = application;
  config.timing.durationFrames = durationFrames;
  // Each call opens a fresh instance of the build's bundle, so the duration in config.timing
  // applies to this render alone.
  Opened opened = Open(RealBundle(), "CCorvaneTransitionsCrossDissolve", config);
  if (!opened.instance) {
    ADD_FAILURE() << opened.error;
    return std::nullopt;
  }
  HostPicture out;
  std::string error;
  FrameRequest request;
  request.frame = frame;
  request.offerGPU = offerGPU;
  // usedGPU is passed on to RenderFrame unchanged, whether or not it is null.
  if (!RenderFrame(*opened.instance, from, to, request, &out, &error, usedGPU)) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  return out;
}

}  // namespace FxTest
