// The parameters the plug-in registers: the effect's own of every type, in
// hosts with and without group support, and the common ones; effects with
// no parameters and ids with no effect behind them.
#include <numbers>

#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

// Angle limits and values are in radians.
constexpr double kPi = std::numbers::pi;

// The expected registration of one parameter; fields that are left out default to zero limits, no
// flags, top level and no entries.
struct Expected {
  FxParameterId id;
  ParamKind kind;
  const char* name;
  ParamValue value;
  double min = 0;
  double max = 0;
  unsigned int flags = 0;
  FxParameterId group = 0;
  std::vector<std::string> entries = {};
};

// The id order is checked first with a fatal assertion, so the checks on each parameter only run
// on a matching list. Defaults are compared on three channels within 1e-6, because points, colours
// and scalars all fill a three-slot value.
void ExpectParameters(const PlugInInstance& instance, const std::vector<Expected>& expected) {
  std::vector<FxParameterId> ids;
  for (const Expected& e : expected) ids.push_back(e.id);
  ASSERT_EQ(Ids(instance), ids);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const HostParam& param = Param(instance, e.id);
    EXPECT_EQ(param.kind, e.kind);
    EXPECT_EQ(param.name, e.name);
    EXPECT_EQ(param.flags, e.flags);
    EXPECT_EQ(param.group, e.group);
    EXPECT_EQ(param.entries, e.entries);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(param.defaultValue[i], e.value[i], 1e-6) << "channel " << i;
    EXPECT_NEAR(param.min, e.min, 1e-6);
    EXPECT_NEAR(param.max, e.max, 1e-6);
  }
  EXPECT_TRUE(instance.Journal().Refusals().empty()) << instance.Journal().Refusals().front();
}

// The effect's parameters of "Every Type"; the three in the group "Extras"
// belong to it when the host has groups.
std::vector<Expected> EveryTypeParameters(bool groups) {
  // With groups, the last three parameters name 1006 as their group; without groups, 0 places them
  // at top level.
  const FxParameterId extras = groups ? 1006 : 0;
  std::vector<Expected> params = {
      {1000, ParamKind::Point, "Center", {0.25, 0.75, 0}},
      {1001, ParamKind::Popup, "Mode", {1, 0, 0}, 0, 0, 0x01, 0, {"Add", "Mix", "Screen"}},
      {1002, ParamKind::FloatSlider, "Amount", {15, 0, 0}, 10, 20},
      // -90 to 270 degrees, a quarter of the way: 0 degrees.
      {1003, ParamKind::AngleSlider, "Turn", {0, 0, 0}, -kPi / 2, 3 * kPi / 2},
      // 0x00FF8000: red 0x00, green 0x80, blue 0xFF.
      {1004, ParamKind::Color, "Tint", {0, 128 / 255.0, 1}},
      {1005, ParamKind::Toggle, "Invert", {1, 0, 0}, 0, 0, 0x01},
  };
  // The group itself goes between the ungrouped parameters and its members, and only when the host
  // has groups.
  if (groups) params.push_back({1006, ParamKind::Group, "Extras", {}});
  // Defaults of -0.5 and 1.7 of the range are clamped to its ends.
  params.push_back({1007, ParamKind::FloatSlider, "Low", {2, 0, 0}, 2, 4, 0, extras});
  // Over the range 2 to 4, High's 1.7 would be 2 + 1.7 × 2 = 5.4, clamped to 4; Low's -0.5 would
  // be 1, clamped to 2.
  params.push_back({1008, ParamKind::FloatSlider, "High", {4, 0, 0}, 2, 4, 0, extras});
  // A pop-up with no entries still registers, with default 0.
  params.push_back({1009, ParamKind::Popup, "Empty", {0, 0, 0}, 0, 0, 0x01, extras, {}});
  return params;
}

TEST(ParameterList, EveryTypeInAHostWithGroupsAndThePresetPopUp) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutProX);
  ASSERT_TRUE(opened.instance) << opened.error;
  EXPECT_TRUE(opened.instance->ParametersAdded());
  // The factory preset names as registered ("A " keeps its trailing space), then None and the save
  // and load items; presetCount defaults to this length, 6.
  const std::vector<std::string> entries = {"A ", "B", "A", "None", "Save preset...", "Load preset..."};
  // The common parameters come before the effect's own, in this order; a pop-up host gets 5006 and
  // 5007 in place of the view 5002.
  std::vector<Expected> expected = {
      {5001, ParamKind::Custom, "Options", {}, 0, 0, 0x53},
      {5003, ParamKind::Toggle, "Info", {0, 0, 0}},
      {5004, ParamKind::Toggle, "Help", {0, 0, 0}},
      {5008, ParamKind::Image, "Transition to", {}},
      {5006, ParamKind::Popup, "Presets", {0, 0, 0}, 0, 0, 0x01, 0, entries},
      {5007, ParamKind::IntSlider, "presetCount", {6, 0, 0}, 0, 0xFFFF, 0x02},
  };
  for (const Expected& e : EveryTypeParameters(true)) expected.push_back(e);
  ExpectParameters(*opened.instance, expected);
  EXPECT_EQ(Param(*opened.instance, kFxOptionsParamId).custom, FxCustomParameterValue(std::string("Dummy Value")));
}

TEST(ParameterList, EveryTypeInAHostWithoutGroupsAndThePresetView) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutPro7);
  ASSERT_TRUE(opened.instance) << opened.error;
  // In a custom-view host, the view 5002 takes the place of the pop-up and its count, and both
  // toggles carry 0x02.
  std::vector<Expected> expected = {
      {5001, ParamKind::Custom, "Options", {}, 0, 0, 0x51},
      {5003, ParamKind::Toggle, "Info", {0, 0, 0}, 0, 0, 0x02},
      {5004, ParamKind::Toggle, "Help", {0, 0, 0}, 0, 0, 0x02},
      {5008, ParamKind::Image, "Transition to", {}},
      {5002, ParamKind::Custom, "Presets", {}, 0, 0, 0x41},
  };
  for (const Expected& e : EveryTypeParameters(false)) expected.push_back(e);
  ExpectParameters(*opened.instance, expected);
  // The view holds its selection as a number, which starts at 0.
  EXPECT_EQ(Param(*opened.instance, kFxPresetViewParamId).custom, FxCustomParameterValue(0.0));
}

TEST(ParameterList, AnEffectWithoutParametersGetsTheCommonOnes) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kPlain, Application::Motion);
  ASSERT_TRUE(opened.instance) << opened.error;
  // An effect with no parameters of its own still gets the common ones; its preset list has only
  // the three fixed items, so presetCount is 3.
  EXPECT_EQ(Ids(*opened.instance), (std::vector<FxParameterId>{5001, 5003, 5004, 5008, 5006, 5007}));
  EXPECT_EQ(Param(*opened.instance, kFxPresetPopupParamId).entries,
            (std::vector<std::string>{"None", "Save preset...", "Load preset..."}));
  EXPECT_EQ(Value(*opened.instance, kFxPresetCountParamId)[0], 3);
}

// kGhost's id has no effect behind it, so the plug-in answers no when asked to add parameters and
// registers none.
TEST(ParameterList, AnIdWithNoEffectAddsNothingAndAnswersNo) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kGhost, Application::FinalCutProX);
  ASSERT_TRUE(opened.instance) << opened.error;
  EXPECT_FALSE(opened.instance->ParametersAdded());
  EXPECT_TRUE(Ids(*opened.instance).empty());
}

// With the parameter creation service withheld, the plug-in still answers yes but can register
// nothing.
TEST(ParameterList, WithoutTheCreationServiceNothingIsAdded) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutProX, {"FxParameterCreationAPI"});
  ASSERT_TRUE(opened.instance) << opened.error;
  EXPECT_TRUE(opened.instance->ParametersAdded());
  EXPECT_TRUE(Ids(*opened.instance).empty());
}

// Opens each class of the build in a Final Cut Pro X host; each must add parameters with no
// refusal, and must include "Transition to".
TEST(ParameterList, TheRealBundleRegistersEveryEffectsParametersCleanly) {
  ScratchHome home(BuildRoot());
  std::string error;
  std::shared_ptr<LoadedPlugInBundle> bundle = LoadedPlugInBundle::Load(RealBundle(), &error);
  ASSERT_TRUE(bundle) << error;
  // The class count is fixed at 68, so adding an effect to the build or removing one fails here
  // until this number changes.
  ASSERT_EQ(bundle->Classes().size(), 68u);
  for (const PlugInClass& entry : bundle->Classes()) {
    HostConfig config;
    config.application = Application::FinalCutProX;
    std::unique_ptr<PlugInInstance> instance = PlugInInstance::Create(bundle, entry.className, config, &error);
    ASSERT_TRUE(instance) << error;
    EXPECT_TRUE(instance->ParametersAdded()) << entry.className;
    EXPECT_TRUE(instance->Journal().Refusals().empty()) << entry.className << ": " << instance->Journal().Refusals().front();
    EXPECT_NE(instance->Parameters().Find(kFxTransitionToParamId), nullptr) << entry.className;
  }
}

}  // namespace
}  // namespace FxTest
