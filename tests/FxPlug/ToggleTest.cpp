// Info and Help: the toggles of hosts without custom views show the text
// through the plug-in manager and turn themselves off on the next run-loop
// turn; the option strip's buttons of the other hosts show it at once.
#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct ToggleCase {
  const char* name;
  Application application;
  FxParameterId toggle;
  const char* button;  // in the option strip
  const char* shown;   // a line only that text has
};
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

const ToggleCase kToggleCases[] = {
    {"Info_in_fcpx", Application::FinalCutProX, kFxInfoParamId, "Info", "Capabilities: "},
    {"Help_in_fcpx", Application::FinalCutProX, kFxHelpParamId, "Help", "A filter of one input."},
    {"Info_in_motion", Application::Motion, kFxInfoParamId, "Info", "Capabilities: "},
    {"Help_in_motion", Application::Motion, kFxHelpParamId, "Help", "A filter of one input."},
};

class Toggles : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(Toggles, ShowOnceAndTurnThemselvesOffOnTheNextTurn) {
  const ToggleCase& c = GetParam();
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, c.application);
  ASSERT_TRUE(opened.instance) << opened.error;
  PlugInInstance& instance = *opened.instance;
  std::string error;
  ::testing::internal::CaptureStderr();
  const bool set = instance.UserSet(c.toggle, {1, 0, 0}, 0, &error);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(Count(shown, c.shown), 1u) << shown;
  EXPECT_EQ(Count(shown, "Effect: Every Type"), 1u) << shown;
  EXPECT_EQ(Value(instance, c.toggle)[0], 0) << "the toggle is off again";
  // The plug-in's own write turned it off; the notice of that write found it off.
  EXPECT_EQ(JournalLines(instance, "set ").size(), 1u);
  EXPECT_EQ(JournalLines(instance, "set " + std::to_string(c.toggle) + " = NO").size(), 1u);
  EXPECT_TRUE(instance.Journal().Refusals().empty()) << instance.Journal().Refusals().front();
  // Nothing of the presets changed: the toggles are not effect parameters.
  EXPECT_EQ(Value(instance, kFxPresetPopupParamId)[0], 0);
}

TEST_P(Toggles, TurningAToggleOffShowsNothing) {
  const ToggleCase& c = GetParam();
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, c.application);
  ASSERT_TRUE(opened.instance) << opened.error;
  std::string error;
  ::testing::internal::CaptureStderr();
  const bool set = opened.instance->UserSet(c.toggle, {0, 0, 0}, 0, &error);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(set) << error;
  EXPECT_TRUE(JournalLines(*opened.instance, "set ").empty());
}

INSTANTIATE_TEST_SUITE_P(Editors, Toggles, ::testing::ValuesIn(kToggleCases), CaseName<ToggleCase>);

TEST(Toggles, TheOptionStripButtonsShowTheTextAtOnceInHostsWithCustomViews) {
  ScratchHome home;
  for (Application application : {Application::FinalCutPro7, Application::FinalCutExpress}) {
    Opened opened = Open(TestBundle(), kEveryType, application);
    ASSERT_TRUE(opened.instance) << opened.error;
    for (const ToggleCase& c : {kToggleCases[0], kToggleCases[1]}) {
      std::string error;
      ::testing::internal::CaptureStderr();
      const bool clicked = opened.instance->ClickButton(c.button, &error);
      const std::string shown = ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(clicked) << error;
      EXPECT_EQ(Count(shown, c.shown), 1u) << shown;
    }
    EXPECT_TRUE(JournalLines(*opened.instance, "set ").empty());
  }
}

TEST(Toggles, HostsWithoutCustomViewsGetNoViews) {
  ScratchHome home;
  for (Application application : {Application::FinalCutProX, Application::Motion}) {
    Opened opened = Open(TestBundle(), kEveryType, application);
    ASSERT_TRUE(opened.instance) << opened.error;
    EXPECT_TRUE(opened.instance->Views().empty());
  }
}

TEST(Toggles, TheOptionStripAndPresetListAreLaidOutAsTheEditorShowsThem) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutPro7);
  ASSERT_TRUE(opened.instance) << opened.error;
  std::shared_ptr<NSView> strip = opened.instance->View(kFxOptionsParamId);
  ASSERT_TRUE(strip);
  ASSERT_EQ(strip->subviews().size(), 2u);
  NSButton* info = strip->subviews()[0]->asButton();
  NSButton* help = strip->subviews()[1]->asButton();
  ASSERT_TRUE(info != nullptr && help != nullptr);
  EXPECT_EQ(info->title(), "Info");
  EXPECT_EQ(help->title(), "Help");
  EXPECT_EQ(help->frame().x, 52);
  EXPECT_EQ(info->controlSize(), NSControlSizeMini);
  EXPECT_EQ(info->bezelStyle(), 10);

  NSPopUpButton* presets = opened.instance->PopUp(static_cast<int>(kFxPresetViewParamId));
  ASSERT_NE(presets, nullptr);
  std::vector<std::string> titles;
  for (const NSMenuItem& item : presets->itemArray()) titles.push_back(item.separator ? "-" : item.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A ", "B", "A", "-", "None", "-", "Save preset...", "Load preset..."}));
  EXPECT_EQ(presets->itemArray()[4].tag, kFxNonePresetTag);
  EXPECT_EQ(presets->indexOfSelectedItem(), 0) << "the index the document holds";
}

}  // namespace
}  // namespace FxTest
