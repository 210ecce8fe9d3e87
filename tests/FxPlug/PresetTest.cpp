// Factory presets applied in one undo step, the preset selection each kind
// of host shows and how it goes back to "None", and user presets saved and
// loaded through the plug-in manager's preset store (real files).
#include <numbers>

#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

// The entries of Every Type's preset pop-up: three factory presets, then None, save and load.
constexpr int kCount = 6;  // "A ", "B", "A", "None", "Save preset...", "Load preset..."
// The index of None, 3.
constexpr int kNone = kCount - 3;

// The values of factory preset "B" as the host holds them when not flipped.
void ExpectPresetB(const PlugInInstance& instance, double centerY) {
  // centerY is passed in because the host holds a different y for B's centre depending on the
  // host: 0.25 in flipped hosts and 0.75 in Motion.
  EXPECT_EQ(Value(instance, 1000), (ParamValue{0.5, centerY, 0}));
  EXPECT_EQ(Value(instance, 1001)[0], 2);
  EXPECT_EQ(Value(instance, 1002)[0], 20);
  // Turn is pi radians, half a turn.
  EXPECT_NEAR(Value(instance, 1003)[0], std::numbers::pi, 1e-12);
  EXPECT_EQ(Value(instance, 1004), (ParamValue{1, 128 / 255.0, 0}));
  EXPECT_EQ(Value(instance, 1005)[0], 0);
}

// Builds a journal line in the form the emulated host writes for a value set at time 0.
std::string Set(FxParameterId id, const std::string& value) { return "set " + std::to_string(id) + " = " + value + " at 0"; }

TEST(Presets, AFactoryPresetIsWrittenNeutralFirstInOneUndoStepAndStaysShown) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutProX);
  ASSERT_TRUE(opened.instance) << opened.error;
  PlugInInstance& instance = *opened.instance;
  std::string error;
  // Clearing first leaves the journal holding only what the preset choice causes.
  instance.Journal().Clear();
  ASSERT_TRUE(instance.UserSet(kFxPresetPopupParamId, {1, 0, 0}, 0, &error)) << error;

  // Each effect parameter is written twice, first neutral and then with its preset value, and all
  // the writes sit inside one "Apply preset" group; Low, High and Empty end at their defaults.
  const std::vector<std::string> expected = {
      "user sets 5006 = 1",
      "undo group \"Apply preset\" begins",
      Set(1000, "(0.5, 0.5)"), Set(1000, "(0.5, 0.25)"),
      Set(1001, "0"), Set(1001, "2"),
      Set(1002, "10"), Set(1002, "20"),
      Set(1003, "0"), Set(1003, "3.14159"),
      Set(1004, "(0, 0, 0)"), Set(1004, "(1, 0.501961, 0)"),
      Set(1005, "NO"), Set(1005, "NO"),
      Set(1007, "2"), Set(1007, "2"),
      Set(1008, "2"), Set(1008, "4"),
      Set(1009, "0"), Set(1009, "0"),
      "undo group ends",
  };
  // Neutral writes outside a slider's limits (0 for Amount, 10 to 20) are
  // brought within them by the host.
  EXPECT_EQ(instance.Journal().Lines(), expected);
  ExpectPresetB(instance, 0.25);
  EXPECT_EQ(Value(instance, kFxPresetPopupParamId)[0], 1) << "the change notices of the preset were swallowed";

  // A change by hand afterwards sets the pop-up back to "None".
  ASSERT_TRUE(instance.UserSet(1002, {12, 0, 0}, 0, &error)) << error;
  EXPECT_EQ(Value(instance, kFxPresetPopupParamId)[0], kNone);
}

TEST(Presets, WithoutUndoServiceThePresetIsStillApplied) {
  ScratchHome home;
  // With the undo service withheld, no journal line starts with "undo", yet the values are still
  // written.
  Opened opened = Open(TestBundle(), kEveryType, Application::Motion, {"FxUndoAPI"});
  ASSERT_TRUE(opened.instance) << opened.error;
  std::string error;
  ASSERT_TRUE(opened.instance->UserSet(kFxPresetPopupParamId, {1, 0, 0}, 0, &error)) << error;
  EXPECT_TRUE(JournalLines(*opened.instance, "undo").empty());
  ExpectPresetB(*opened.instance, 0.75);  // Motion is not flipped
}

TEST(Presets, ThePresetListViewAppliesInsideAnActionAndClearsOnAChangeByHand) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutPro7);
  ASSERT_TRUE(opened.instance) << opened.error;
  PlugInInstance& instance = *opened.instance;
  // The view's pop-up is addressed by a tag equal to the parameter id.
  const int tag = static_cast<int>(kFxPresetViewParamId);
  std::string error;
  instance.Journal().Clear();
  ASSERT_TRUE(instance.ChoosePopUpItem(tag, 1, &error)) << error;
  const std::vector<std::string>& lines = instance.Journal().Lines();
  // The choice is logged first, then the action and the undo group begin; setting the view's value
  // 5002 is the last step before the action ends.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "action begins");
  EXPECT_EQ(lines[2], "undo group \"Apply preset\" begins");
  EXPECT_EQ(lines[lines.size() - 2], "set 5002 = 1");
  EXPECT_EQ(lines.back(), "action ends");
  ExpectPresetB(instance, 0.25);
  EXPECT_EQ(instance.PopUp(tag)->indexOfSelectedItem(), 1);

  ASSERT_TRUE(instance.UserSet(1002, {12, 0, 0}, 0, &error)) << error;
  // In the view, None is index 4 rather than the pop-up's 3, and the stored custom value follows
  // the selection.
  EXPECT_EQ(instance.PopUp(tag)->indexOfSelectedItem(), 4) << "\"None\"";
  EXPECT_EQ(Param(instance, kFxPresetViewParamId).custom, FxCustomParameterValue(4.0));
}

TEST(Presets, AChangedPresetValueOfTheViewSelectsAndAppliesThatPreset) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutExpress);
  ASSERT_TRUE(opened.instance) << opened.error;
  PlugInInstance& instance = *opened.instance;
  std::string error;
  // As an undo restores the document's "Presets" value: the view follows and the preset is applied.
  ASSERT_TRUE(instance.UserSetCustom(kFxPresetViewParamId, 1.0, &error)) << error;
  EXPECT_EQ(instance.PopUp(static_cast<int>(kFxPresetViewParamId))->indexOfSelectedItem(), 1);
  ExpectPresetB(instance, 0.25);
  // A value that is not a number changes nothing.
  ASSERT_TRUE(instance.UserSet(1002, {12, 0, 0}, 0, &error)) << error;
  // A string is not a number, so Amount keeps the 12 it was set to by hand.
  ASSERT_TRUE(instance.UserSetCustom(kFxPresetViewParamId, std::string("B"), &error)) << error;
  EXPECT_EQ(Value(instance, 1002)[0], 12);
}

struct StoreCase {
  const char* name;
  Application application;
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// Runs save and load in one host of each kind, going through the view or the pop-up depending on
// what the host shows.
class UserPresets : public ::testing::TestWithParam<StoreCase> {
 protected:
  // Chooses "Save preset..." or "Load preset..." as the host offers it.
  static bool Choose(PlugInInstance& instance, bool save, std::string* error) {
    if (ShowsCustomViews(instance.Config().application)) {
      // Save and load are items 6 and 7 in the view, and kCount - 2 and kCount - 1 (4 and 5) in
      // the pop-up.
      return instance.ChoosePopUpItem(static_cast<int>(kFxPresetViewParamId), save ? 6 : 7, error);
    }
    return instance.UserSet(kFxPresetPopupParamId, {save ? kCount - 2.0 : kCount - 1.0, 0, 0}, 0, error);
  }
  static bool ShowsNone(PlugInInstance& instance) {
    if (ShowsCustomViews(instance.Config().application)) {
      // In the view, index 4 is None.
      return instance.PopUp(static_cast<int>(kFxPresetViewParamId))->indexOfSelectedItem() == 4;
    }
    return Value(instance, kFxPresetPopupParamId)[0] == kNone;
  }
};

TEST_P(UserPresets, AreSavedToAFileAndLoadedBack) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, GetParam().application);
  ASSERT_TRUE(opened.instance) << opened.error;
  PlugInInstance& instance = *opened.instance;
  std::string error;
  // Amount and Tint are moved away from their defaults so the later load has something to restore.
  ASSERT_TRUE(instance.UserSet(1002, {17.5, 0, 0}, 0, &error)) << error;
  ASSERT_TRUE(instance.UserSet(1004, {0.2, 0.4, 0.6}, 0, &error)) << error;
  ASSERT_TRUE(Choose(instance, true, &error)) << error;
  // A save leaves exactly one file in the scratch home's preset folder for Every Type.
  EXPECT_EQ(home.PresetFiles(kEveryTypeId).size(), 1u);
  EXPECT_TRUE(ShowsNone(instance));

  ASSERT_TRUE(instance.UserSet(1002, {11, 0, 0}, 0, &error)) << error;
  ASSERT_TRUE(instance.UserSet(1004, {1, 1, 1}, 0, &error)) << error;
  ASSERT_TRUE(Choose(instance, false, &error)) << error;
  EXPECT_NEAR(Value(instance, 1002)[0], 17.5, 1e-5);
  // Tint must come back as exactly 51, 102 and 153 over 255, which are 0.2, 0.4 and 0.6 scaled by
  // 255; Amount only needs to match within 1e-5.
  EXPECT_EQ(Value(instance, 1004), (ParamValue{51 / 255.0, 102 / 255.0, 153 / 255.0}));
  EXPECT_TRUE(ShowsNone(instance));
}

// With no preset file saved, loading leaves Amount at 11 and the selection at None.
TEST_P(UserPresets, WithoutAPresetFileLoadingChangesNothing) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, GetParam().application);
  ASSERT_TRUE(opened.instance) << opened.error;
  std::string error;
  ASSERT_TRUE(opened.instance->UserSet(1002, {11, 0, 0}, 0, &error)) << error;
  ASSERT_TRUE(Choose(*opened.instance, false, &error)) << error;
  EXPECT_EQ(Value(*opened.instance, 1002)[0], 11);
  EXPECT_TRUE(ShowsNone(*opened.instance));
}

// One case for each preset display: the view for fcp7, the pop-up for fcpx and motion.
INSTANTIATE_TEST_SUITE_P(Editors, UserPresets,
                         ::testing::Values(StoreCase{"fcp7", Application::FinalCutPro7},
                                           StoreCase{"fcpx", Application::FinalCutProX},
                                           StoreCase{"motion", Application::Motion}), CaseName<StoreCase>);

}  // namespace
}  // namespace FxTest
