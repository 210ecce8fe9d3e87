// What the FxPlug plug-in tests share: where the bundles are, a scratch home
// for preference and preset files, and short ways to open a class in an
// emulated editor and look at what the host holds.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Hosts/FxPlug/PlugInInstance.h"
#include "Plugins/TransitionsFx/FxHostBase.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScratchFolder.h"

namespace FxTest {

using namespace FxEmulation;

// TransitionsFx.bundle of the test layout (family "FxTest").
std::string TestBundle();
// TransitionsFx.bundle of the build (family "Transitions").
std::string RealBundle();
std::string BuildRoot();
std::string EmptyRoot();
std::string FxHostProgram();

inline constexpr const char kEveryType[] = "CCorvaneFxTestEveryType";
inline constexpr const char kPlain[] = "CCorvaneFxTestPlain";
inline constexpr const char kFreePoint[] = "CCorvaneFxTestFreePoint";
inline constexpr const char kGhost[] = "CCorvaneFxTestGhost";  // id 9: no effect behind it
inline constexpr const char kCopyFilter[] = "CCorvaneFxTestCopyFilter";  // a one-input filter of "Copy"
inline constexpr unsigned int kEveryTypeId = 0;

// A fresh HOME and XDG_CONFIG_HOME, and CORVANE_ROOT, for one test.
class ScratchHome {
 public:
  explicit ScratchHome(const std::string& root = EmptyRoot());
  const TestSupport::ScratchFolder& Folder() const { return m_folder; }
  // The preset files of an effect of family "FxTest".
  std::vector<std::string> PresetFiles(unsigned int effectId) const;

 private:
  TestSupport::ScratchFolder m_folder;
  TestSupport::ScopedEnvironment m_environment;
};

// A class of a bundle in an emulated editor.
struct Opened {
  std::shared_ptr<LoadedPlugInBundle> bundle;
  std::unique_ptr<PlugInInstance> instance;  // destroyed first
  std::string error;
};
Opened Open(const std::string& bundle, const std::string& className, const HostConfig& config);
Opened Open(const std::string& bundle, const std::string& className, Application application,
            std::set<std::string> withheld = {});

// The plug-in's own object behind an instance (what the host detection set).
CFxTransitionsHostBase& PlugIn(const PlugInInstance& instance);

// The parameter of that id; fails the test and answers an empty one when absent.
const HostParam& Param(const PlugInInstance& instance, FxParameterId id);
// Its value at time 0.
ParamValue Value(const PlugInInstance& instance, FxParameterId id);
// The ids of the parameters the host holds, in order.
std::vector<FxParameterId> Ids(const PlugInInstance& instance);
// The journal lines that start with `prefix`.
std::vector<std::string> JournalLines(PlugInInstance& instance, const std::string& prefix);

// Cross Dissolve of the build rendered at `frame` of an effect of
// `durationFrames` frames, the host offering OpenGL when `offerGPU`
// (`usedGPU`, when given, tells which path rendered); fails the test and
// answers nothing when it cannot.
std::optional<HostPicture> RenderCrossDissolve(Application application, double durationFrames, double frame,
                                               const HostPicture& from, const std::optional<HostPicture>& to,
                                               bool offerGPU = false, bool* usedGPU = nullptr);

// A parameterised test's name from its case's `name`.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace FxTest
