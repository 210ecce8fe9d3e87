// What the After Effects plug-in tests share: where the bundles of the test
// build are, a scratch home for preference and preset files, and short ways
// to open a plug-in in an emulated editor and look at its parameters.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Hosts/AfterEffects/EffectInstance.h"
#include "Hosts/AfterEffects/PluginHost.h"
#include "tests/AfterEffects/TestEffectRecord.h"

namespace AETest {

using namespace EditorEmulation;

// The test plug-ins (family "AETest"), beside a Zoetra.bundle and the test
// effect library.
std::string LayoutFolder();
// The real plug-ins of the build (family "Transitions").
std::string RealPluginFolder();
// The build's install root, with the real manager, library and client.
std::string BuildRoot();
// An install root whose shared folder holds a stand-in TarrowClient.bundle.
std::string ClientRoot();
// An install root with nothing in it.
std::string EmptyRoot();
std::string AEHostProgram();

// Test plug-ins by effect id.
inline constexpr const char kEveryType[] = "AETestEveryType";
inline constexpr const char kPlain[] = "AETestPlain";
inline constexpr const char kOddRecords[] = "AETestOddRecords";
inline constexpr const char kTestTransition[] = "AETestTestTransition";
inline constexpr const char kMany[] = "AETestMany";

// A fresh HOME and XDG_CONFIG_HOME (and CORVANE_ROOT) for one test; the
// folder goes with its files and the variables are restored.
class ScratchHome {
 public:
  explicit ScratchHome(const std::string& root = EmptyRoot());
  ~ScratchHome();
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  const std::string& Path() const { return m_path; }
  // The preset files of an effect, by name.
  std::vector<std::string> PresetFiles(const std::string& family, unsigned int effectId) const;
  // Sets an effect setting of the plug-in manager in the user's preferences.
  void SetEffectSetting(const std::string& family, std::optional<unsigned int> effectId, const std::string& key,
                        const std::string& value) const;

 private:
  std::string m_path;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

HostConfig ConfigFor(Application application, std::optional<Version> version = std::nullopt);

// A plug-in of a folder by bundle name in an emulated editor; fails the
// test (and answers null) when it cannot be opened.
std::unique_ptr<PluginHost> OpenPlugin(const std::string& folder, const std::string& bundle, const HostConfig& config);

// A plug-in after global setup, applied to a layer.
struct Applied {
  std::unique_ptr<PluginHost> host;
  std::unique_ptr<EffectInstance> instance;  // destroyed first
  PF_Err setupError = PF_Err_NONE;
  PF_Err applyError = PF_Err_NONE;
};
Applied Apply(const std::string& folder, const std::string& bundle, const HostConfig& config);

// The position of the first parameter named `name`; -1 when there is none.
int PositionOf(const std::vector<HostParam>& params, const std::string& name);
const HostParam& Named(const std::vector<HostParam>& params, const std::string& name);

// One run of the aehost program: its exit code, its output and the last line of its errors.
struct ProgramRun {
  int exitCode = -1;
  std::string output;
  std::string errorLine;
};
ProgramRun RunAEHost(const std::vector<std::string>& args);

// Effects the test library made so far in this process.
int TestEffectsMade();
// What the test library's probe effects were given in their last render.
AETestRenderRecord LastProbeRender();

inline constexpr const char kChannelProbe[] = "AETestChannelProbe";
inline constexpr const char kAlphaFirstProbe[] = "AETestAlphaFirstProbe";
inline constexpr const char kFrameProbe[] = "AETestFrameProbe";
inline constexpr const char kEchoProbe[] = "AETestEchoProbe";

// A test name from a case's `name` (anything but letters and digits becomes '_').
std::string TestName(const std::string& name);
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return TestName(info.param.name);
}

}  // namespace AETest
