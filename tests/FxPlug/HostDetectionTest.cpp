// How the plug-in finds out which editor it runs in, from the answers of
// the host's capabilities object (any of which may be missing), and what
// that changes in the parameters it registers.
#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

// How a host shows presets: as the custom list view, as the pop-up with its count parameter, or
// not at all.
enum class PresetKind { View, PopUp, None };

// One editor setup, with the flags and parameters the plug-in should derive from it. withheld
// names capability answers, classes or methods that the emulated host leaves out; version, when
// set, replaces the host version number.
struct DetectionCase {
  const char* name;
  Application application;
  std::set<std::string> withheld;
  std::optional<uint32_t> version;
  const char* hostName;
  bool flipped;
  bool fcp7;
  bool groups;
  PresetKind presets;
  bool argb;
  bool downscale;
  bool absoluteTime;
  bool frameAccess;
};
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

// 0x7FFFFFF and 0x8000000 lie on either side of a version threshold: below it a Final Cut Pro 7
// host keeps fcp7 and the preset view, at it fcp7 drops and the pop-up is used. A missing version
// behaves like the newer side. Without the capabilities class or its initialiser, every editor
// ends with Final Cut Pro's name, flipped, and no presets.
const DetectionCase kCases[] = {
    {"fcp7", Application::FinalCutPro7, {}, {}, "Apple Final Cut Pro", true, true, false, PresetKind::View, true, true, true, true},
    {"fcpx", Application::FinalCutProX, {}, {}, "Apple Final Cut Pro", true, false, true, PresetKind::PopUp, false, false, false, false},
    {"fce", Application::FinalCutExpress, {}, {}, "Apple Final Cut Express", true, true, false, PresetKind::View, true, true, true, true},
    {"motion", Application::Motion, {}, {}, "Apple Motion", false, false, true, PresetKind::PopUp, false, false, false, false},
    {"fcp_at_last_old_version", Application::FinalCutPro7, {}, 0x7FFFFFF, "Apple Final Cut Pro", true, true, false, PresetKind::View, true, true, true, true},
    {"fcp_at_first_new_version", Application::FinalCutPro7, {}, 0x8000000, "Apple Final Cut Pro", true, false, false, PresetKind::PopUp, true, true, true, true},
    {"fcp_without_version", Application::FinalCutPro7, {"hostVersionNumber"}, {}, "Apple Final Cut Pro", true, false, false, PresetKind::PopUp, true, true, true, true},
    {"fcpx_without_hostIsFCE", Application::FinalCutProX, {"hostIsFCE"}, {}, "Apple Final Cut Pro", true, false, true, PresetKind::None, false, false, false, false},
    {"motion_without_group_answer", Application::Motion, {"supportsGroupParameters"}, {}, "Apple Motion", false, false, false, PresetKind::PopUp, false, false, false, false},
    {"motion_without_time_base", Application::Motion, {"timeBase", "supportsTemporalBitmaps"}, {}, "Apple Motion", false, false, true, PresetKind::PopUp, false, false, false, false},
    {"without_capabilities_class", Application::Motion, {"FxHostCapabilities"}, {}, "Apple Final Cut Pro", true, false, false, PresetKind::None, false, false, false, false},
    {"capabilities_object_not_made", Application::FinalCutExpress, {"initWithAPIManager"}, {}, "Apple Final Cut Pro", true, false, false, PresetKind::None, false, false, false, false},
};

class HostDetection : public ::testing::TestWithParam<DetectionCase> {};

// Builds the host from the case and opens the every-type class. It then checks each detected flag,
// and after that which preset and group parameters were registered.
TEST_P(HostDetection, SetsTheHostFlagsAndRegistersTheMatchingParameters) {
  const DetectionCase& c = GetParam();
  ScratchHome home;
  HostConfig config;
  config.application = c.application;
  config.withheld = c.withheld;
  config.hostVersionNumber = c.version;
  Opened opened = Open(TestBundle(), kEveryType, config);
  ASSERT_TRUE(opened.instance) << opened.error;
  const PlugInInstance& instance = *opened.instance;
  CFxTransitionsHostBase& plugIn = PlugIn(instance);
  EXPECT_STREQ(plugIn.hostName(), c.hostName);
  EXPECT_EQ(plugIn.isFlipped(), c.flipped);
  EXPECT_EQ(plugIn.hostIsFcp7(), c.fcp7);
  EXPECT_EQ(plugIn.usesGroups(), c.groups);
  EXPECT_EQ(plugIn.usesARGB(), c.argb);
  EXPECT_EQ(plugIn.downscalesFields(), c.downscale);
  EXPECT_EQ(plugIn.usesAbsoluteTime(), c.absoluteTime);
  EXPECT_EQ(plugIn.hasFrameAccess(), c.frameAccess);
  EXPECT_EQ(plugIn.enablePresets(), c.presets != PresetKind::None);

  const ParameterStore& params = instance.Parameters();
  // The view parameter exists only for View, and the pop-up and its count only for PopUp; None
  // registers neither.
  EXPECT_EQ(params.Find(kFxPresetViewParamId) != nullptr, c.presets == PresetKind::View);
  EXPECT_EQ(params.Find(kFxPresetPopupParamId) != nullptr, c.presets == PresetKind::PopUp);
  EXPECT_EQ(params.Find(kFxPresetCountParamId) != nullptr, c.presets == PresetKind::PopUp);
  // 1006 is the id of the group "Extras", which is registered only when the plug-in uses groups.
  EXPECT_EQ(params.Find(1006) != nullptr, c.groups) << "the group \"Extras\"";
  // Hosts with custom views show the option strip and hide the toggles; the others the reverse.
  EXPECT_EQ(Param(instance, kFxOptionsParamId).flags, c.fcp7 ? 0x51u : 0x53u);
  // Info and Help get flag 0x02 when fcp7 is set and no flags otherwise; in these cases fcp7 marks
  // the hosts with custom views.
  EXPECT_EQ(Param(instance, kFxInfoParamId).flags, c.fcp7 ? 0x02u : 0x00u);
  EXPECT_EQ(Param(instance, kFxHelpParamId).flags, c.fcp7 ? 0x02u : 0x00u);
  // Any refusal fails the test; front() is only streamed when the expectation fails, so an empty
  // list is never read.
  EXPECT_TRUE(instance.Journal().Refusals().empty()) << instance.Journal().Refusals().front();
}

INSTANTIATE_TEST_SUITE_P(Editors, HostDetection, ::testing::ValuesIn(kCases), CaseName<DetectionCase>);

// Both classes run under Motion; the expected properties differ only in whether the class uses
// frames.
TEST(HostDetection, PropertiesFollowTheEffectsCapabilities) {
  ScratchHome home;
  struct Case {
    const char* className;
    bool usesFrames;
  };
  for (const Case& c : {Case{kEveryType, true}, Case{kPlain, false}}) {
    Opened opened = Open(TestBundle(), c.className, Application::Motion);
    ASSERT_TRUE(opened.instance) << opened.error;
    // Only MayRemapTime varies with the class; the other five properties are the same for both.
    const FxPropertiesDictionary expected = {{"PixelIndependent", false}, {"MayRemapTime", c.usesFrames},
                                             {"SupportsR4fl", true},      {"SupportsR408", false},
                                             {"SupportsRowBytes", true},  {"PreservesAlpha", false}};
    EXPECT_EQ(opened.instance->Properties(), expected) << c.className;
    // variesOverTime and needsRandomFrameAccess follow the same usesFrames flag as MayRemapTime.
    EXPECT_EQ(opened.instance->Effect()->variesOverTime(), c.usesFrames) << c.className;
    EXPECT_EQ(opened.instance->Effect()->needsRandomFrameAccess(), c.usesFrames) << c.className;
  }
}

}  // namespace
}  // namespace FxTest
