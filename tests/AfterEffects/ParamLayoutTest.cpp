// The parameter list each editor holds after an effect is applied: every
// ParamType, groups, the "Presets" pop-up, names and pop-up items cut to
// what the host takes, parameters a host cannot show left out with every
// later position (and "Input") in step, and num_params.
#include <gtest/gtest.h>

#include "Hosts/AfterEffects/ParamText.h"
#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

// "id type name value default flags ui" of each position from 1.
std::vector<std::string> Rows(const std::vector<HostParam>& params) {
  std::vector<std::string> rows;
  for (size_t i = 1; i < params.size(); ++i) {
    const ParamRow row = DescribeParam(static_cast<int>(i), params[i]);
    rows.push_back(row.id + " " + row.type + " " + row.name + " | " + row.value + " | " + row.dephault + " | " +
                   row.flags + " " + row.ui);
  }
  return rows;
}

struct LayoutCase {
  const char* name;
  const char* bundle;
  Application application;
  std::vector<std::string> rows;
  A_long numParams;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Every Type's rows; the editors differ in the user-interface flags of the
// plug-in's own controls and in whether a colour may vary over time.
std::vector<std::string> EveryTypeRows(const std::string& optionsUi, const std::string& presetsUi,
                                       const std::string& tintFlags) {
  return {"1234 ARBITRARY_DATA Options | 60 18 | 60 18 | 0x00 " + optionsUi,
          "2 POPUP Presets | 1: First | 1: First | 0x46 " + presetsUi,
          "3 POINT Center | 960.0, 270.0 | 50%, 25% | 0x60 -",
          "4 POPUP Mode | 2: Mix | 2: Mix | 0x60 -",
          "5 FLOAT_SLIDER Amount | 15.00 | 15.00 (10..20) | 0x60 -",
          "6 COLOR Tint | #996633 | #996633 | " + tintFlags + " -",
          "7 CHECKBOX Invert | on | on | 0x60 -",
          "8 GROUP_START Extras | - | - | 0x60 -",
          "9 FLOAT_SLIDER Fixed | 5.00 | 5.00 (5..5) | 0x60 -",
          "8 GROUP_END - | - | - | 0x60 -"};
}

const LayoutCase kLayouts[] = {
    {"every type in After Effects", kEveryType, Application::AfterEffects,
     EveryTypeRows("CONTROL 201x20", "-", "0x62"), 11},
    {"every type in Premiere Pro", kEveryType, Application::PremierePro,
     EveryTypeRows("CONTROL|STD_CONTROL_ONLY 237x20", "STD_CONTROL_ONLY", "0x60"), 10},
    {"every type in Premiere Elements", kEveryType, Application::PremiereElements,
     EveryTypeRows("CONTROL 237x20", "-", "0x60"), 10},
    {"no parameters in After Effects", kPlain, Application::AfterEffects,
     {"1234 ARBITRARY_DATA Options | 60 18 | 60 18 | 0x00 CONTROL 201x20"}, 2},
    {"no parameters in Premiere Pro", kPlain, Application::PremierePro,
     {"1234 ARBITRARY_DATA Options | 60 18 | 60 18 | 0x00 CONTROL|STD_CONTROL_ONLY 237x20"}, 1},
    {"no parameters in Premiere Elements", kPlain, Application::PremiereElements,
     {"1234 ARBITRARY_DATA Options | 60 18 | 60 18 | 0x00 CONTROL 237x20"}, 1},
    // A type above kParamGroup and a group end without a start take no
    // position; the first preset's values are the defaults; a long name and
    // pop-up items are cut, the items to ten; a free point stays outside.
    {"odd records in After Effects",
     kOddRecords,
     Application::AfterEffects,
     {"1234 ARBITRARY_DATA Options | 60 18 | 60 18 | 0x00 CONTROL 201x20",
      "2 POPUP Presets | 1: Low | 1: Low | 0x46 -",
      "3 FLOAT_SLIDER Before | 0.00 | 0.00 (0..1) | 0x60 -",
      "4 POPUP Überlänge: a name far past t | 10: Ten | 10: Ten | 0x60 -",
      "5 POINT Free Point | 2400.0, -540.0 | 125%, -50% | 0x60 -",
      "6 CHECKBOX After | on | on | 0x60 -"},
     7},
    {"a transition in Premiere Pro",
     kTestTransition,
     Application::PremierePro,
     {"1234 ARBITRARY_DATA Options | 60 18 | 60 18 | 0x00 CONTROL|STD_CONTROL_ONLY 237x20",
      "2 POPUP Presets | 1: Soft | 1: Soft | 0x46 STD_CONTROL_ONLY",
      "3 FLOAT_SLIDER Softness | 0.10 | 0.10 (0..1) | 0x60 -",
      "4 POINT Center | 960.0, 540.0 | 50%, 50% | 0x60 -",
      "5 POPUP Direction | 1: In | 1: In | 0x60 -",
      "6 LAYER Input | 1920x1080 | none | 0x00 -"},
     7},
};

class ParamLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ParamLayoutTest, TheEditorHoldsEveryParameterWhereThePluginSaid) {
  const LayoutCase& c = GetParam();
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), c.bundle, ConfigFor(c.application));
  ASSERT_EQ(applied.setupError, PF_Err_NONE);
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  EXPECT_EQ(Rows(applied.instance->Params()), c.rows);
  EXPECT_EQ(applied.instance->NumParams(), c.numParams);
  // The editor found nothing to refuse: ids, groups, num_params and a
  // transition's registered input all agree with the list.
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Effects, ParamLayoutTest, ::testing::ValuesIn(kLayouts), CaseName<LayoutCase>);

TEST(ParamLayout, TheTransitionsInputIsRegisteredAtItsPosition) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kTestTransition, ConfigFor(Application::PremierePro));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  const std::vector<HostParam> params = applied.instance->Params();
  EXPECT_EQ(applied.host->TransitionInput(), PositionOf(params, "Input"));
  EXPECT_EQ(params[static_cast<size_t>(PositionOf(params, "Input"))].def.uu.id, PositionOf(params, "Input"));
}

TEST(ParamLayout, ThePresetsPopUpListsThePresetsThenTheFileEntries) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  const std::vector<std::string> expected = {"First", "Second", "Third", "_______________", "Open Preset:",
                                             "Save Preset As:"};
  const std::vector<HostParam> params = applied.instance->Params();
  EXPECT_EQ(Named(params, "Presets").choices, expected);
}

TEST(ParamLayout, ALongPopUpItemIsCutTo19CharactersAndTenItemsAreKept) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kOddRecords, ConfigFor(Application::PremiereElements));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  const std::vector<HostParam> params = applied.instance->Params();
  const HostParam& popup = params[4];
  ASSERT_EQ(popup.choices.size(), 10u);
  EXPECT_EQ(popup.choices.front(), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(popup.choices.back(), "Ten");
}

TEST(ParamLayout, AtMost255EffectParametersAreLaidOut) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kMany, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  const std::vector<HostParam> params = applied.instance->Params();
  EXPECT_EQ(params.size(), 2u + 255u);
  EXPECT_EQ(params.back().def.uu.id, 256);
  EXPECT_EQ(applied.instance->NumParams(), 257);
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

TEST(ParamLayout, TheRealPluginsLayOutTheirEffectsInPremierePro) {
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  for (const PluginInfo& plugin : FindPlugins(RealPluginFolder())) {
    SCOPED_TRACE(plugin.bundleName);
    Applied applied = Apply(RealPluginFolder(), plugin.bundleName, ConfigFor(Application::PremierePro));
    ASSERT_EQ(applied.setupError, PF_Err_NONE);
    ASSERT_EQ(applied.applyError, PF_Err_NONE);
    const std::vector<HostParam> params = applied.instance->Params();
    EXPECT_EQ(std::string(params.back().def.name), "Input");
    EXPECT_EQ(applied.host->TransitionInput(), static_cast<PF_ParamIndex>(params.size() - 1));
    EXPECT_EQ(applied.instance->NumParams(), static_cast<A_long>(params.size()));
    EXPECT_EQ(applied.host->PixelFormats(), std::vector<PrPixelFormat>{PrPixelFormat_BGRA_4444_8u});
    EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace AETest
