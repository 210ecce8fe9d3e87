// The "Presets" pop-up in each editor: the effect's own presets, a hand edit
// showing the separator again, and preset files saved and opened through the
// plug-in manager's preset store (real files in a scratch home), with the
// double delivery of Premiere Elements and older Premiere Pro.
#include <gtest/gtest.h>

#include <cstring>

#include "Hosts/AfterEffects/ParamText.h"
#include "Zoetra/PresetStore.h"
#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

constexpr unsigned int kEveryTypeId = 0;
// Entries of Every Type's pop-up: three presets, the separator, open, save.
constexpr int kSecondPreset = 2;
constexpr int kSeparator = 4;
constexpr int kOpenPreset = 5;
constexpr int kSavePreset = 6;

std::string ValueOf(const std::vector<HostParam>& params, const std::string& name) {
  const int position = PositionOf(params, name);
  if (position < 0) return "(none)";
  return DescribeParam(position, params[static_cast<size_t>(position)]).value;
}

// Every Type's values as the editor shows them, in parameter order.
std::vector<std::string> EveryTypeValues(const EffectInstance& instance) {
  const std::vector<HostParam> params = instance.Params();
  std::vector<std::string> values;
  for (const char* name : {"Presets", "Center", "Mode", "Amount", "Tint", "Invert", "Fixed"}) {
    values.push_back(ValueOf(params, name));
  }
  return values;
}

const std::vector<std::string> kDefaults = {"1: First", "960.0, 270.0", "2: Mix", "15.00", "#996633", "on", "5.00"};
// Values of the preset "Second" (or a file holding them) after the pop-up
// went back to `popup`.
std::vector<std::string> SecondValues(const std::string& popup) {
  return {popup, "480.0, 810.0", "3: Screen", "10.00", "#0000FF", "off", "5.00"};
}

// A preset file of Every Type with the values of "Second" but for `amount`.
void WritePresetFile(float amount) {
  CEffectPreset preset;
  std::strcpy(preset.effectName, "Every Type");
  const EffectParam group = MakeIntParam(kParamGroup, 0);
  const EffectParam values[] = {MakePointParam(0.25f, 0.75f), MakeIntParam(kParamPopup, 2), MakeSliderParam(amount),
                                MakeIntParam(kParamColor, 0x00FF0000), MakeCheckboxParam(false), group,
                                MakeSliderParam(0.0f), group};
  for (const EffectParam& value : values) preset.AddParam(&value);
  ASSERT_EQ(Zoetra::SavePreset("AETest", kEveryTypeId, &preset), Zoetra::kPresetOk);
}

struct HostCase {
  const char* name;
  Application application;
  Version version;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

const HostCase kHosts[] = {
    {"After Effects", Application::AfterEffects, Version{13, 28}},
    {"Premiere Pro CC", Application::PremierePro, Version{13, 4}},
    {"Premiere Pro CS6", Application::PremierePro, Version{13, 2}},
    {"Premiere Pro CS5 delivering twice", Application::PremierePro, Version{12, 5}},
    {"Premiere Elements delivering twice", Application::PremiereElements, Version{13, 2}},
};

class PresetTest : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override {
    applied = Apply(LayoutFolder(), kEveryType, ConfigFor(GetParam().application, GetParam().version));
    ASSERT_EQ(applied.setupError, PF_Err_NONE);
    ASSERT_EQ(applied.applyError, PF_Err_NONE);
    ASSERT_EQ(EveryTypeValues(*applied.instance), kDefaults);
  }
  void TearDown() override { EXPECT_EQ(applied.host->Violations(), std::vector<std::string>()); }

  EffectInstance& Instance() { return *applied.instance; }
  PF_Err Choose(int entry) { return Instance().ChoosePopup(kPresetsPosition, entry); }

  static constexpr int kPresetsPosition = 2;
  ScratchHome home;
  Applied applied;
};

TEST_P(PresetTest, ChoosingAPresetAppliesItsValuesAndShowsItsName) {
  EXPECT_EQ(Choose(kSecondPreset), PF_Err_NONE);
  EXPECT_EQ(EveryTypeValues(Instance()), SecondValues("2: Second"));
}

TEST_P(PresetTest, ChoosingTheSeparatorChangesNothing) {
  EXPECT_EQ(Choose(kSeparator), PF_Err_NONE);
  std::vector<std::string> expected = kDefaults;
  expected[0] = "4: _______________";
  EXPECT_EQ(EveryTypeValues(Instance()), expected);
}

TEST_P(PresetTest, AHandEditShowsTheSeparatorAgain) {
  ASSERT_EQ(Choose(kSecondPreset), PF_Err_NONE);
  const int amount = PositionOf(Instance().Params(), "Amount");
  EXPECT_EQ(Instance().ChangeParam(amount,
                                   [](PF_ParamDef& def) {
                                     def.u.fs_d.value = 12.0;
                                     return true;
                                   }),
            PF_Err_NONE);
  const std::vector<HostParam> params = Instance().Params();
  EXPECT_EQ(ValueOf(params, "Presets"), "4: _______________");
  EXPECT_EQ(ValueOf(params, "Amount"), "12.00");
}

TEST_P(PresetTest, SavePresetAsWritesOneFileOfTheCurrentValues) {
  EXPECT_EQ(Choose(kSavePreset), PF_Err_NONE);
  EXPECT_EQ(ValueOf(Instance().Params(), "Presets"), "4: _______________");
  const std::vector<std::string> files = home.PresetFiles("AETest", kEveryTypeId);
  ASSERT_EQ(files.size(), 1u);  // one file, also where the change arrives twice

  CEffectPreset saved;
  ASSERT_EQ(Zoetra::LoadPreset("AETest", kEveryTypeId, files.front(), &saved), Zoetra::kPresetOk);
  EXPECT_STREQ(saved.familyName, "AETest");
  EXPECT_STREQ(saved.effectName, "Every Type");
  ASSERT_EQ(saved.params.size(), 8u);
  // 50 percent placed at half the layer reads back as 0.5.
  EXPECT_FLOAT_EQ(ParamFloat(saved.params[0], 0), 0.5f);
  EXPECT_FLOAT_EQ(ParamFloat(saved.params[0], 1), 0.25f);
  EXPECT_EQ(ParamInt(saved.params[1]), 1);
  EXPECT_FLOAT_EQ(ParamFloat(saved.params[2]), 0.5f);
  EXPECT_EQ(ParamInt(saved.params[3]), 0x00336699);
  EXPECT_TRUE(ParamBool(saved.params[4]));
  EXPECT_EQ(saved.params[5].type, static_cast<uint32_t>(kParamGroup));
  // A slider whose range is empty reads back what the record held before: nothing.
  EXPECT_FLOAT_EQ(ParamFloat(saved.params[6]), 0.0f);
}

TEST_P(PresetTest, OpenPresetAppliesTheFileAndShowsTheSeparator) {
  WritePresetFile(0.0f);
  EXPECT_EQ(Choose(kOpenPreset), PF_Err_NONE);
  EXPECT_EQ(EveryTypeValues(Instance()), SecondValues("4: _______________"));
}

TEST_P(PresetTest, OpenPresetWithoutAFileLeavesTheValues) {
  EXPECT_EQ(Choose(kOpenPreset), PF_Err_NONE);
  std::vector<std::string> expected = kDefaults;
  expected[0] = "4: _______________";
  EXPECT_EQ(EveryTypeValues(Instance()), expected);
}

INSTANTIATE_TEST_SUITE_P(Hosts, PresetTest, ::testing::ValuesIn(kHosts), CaseName<HostCase>);

TEST(Preset, TheSecondDeliveryAppliesThePresetTheFirstOneOpened) {
  ScratchHome home;
  HostConfig config = ConfigFor(Application::PremiereElements);
  // Between the two deliveries a newer preset file appears; the second
  // delivery must not open a file again.
  int deliveries = 0;
  config.betweenDeliveries = [&deliveries] {
    ++deliveries;
    WritePresetFile(1.0f);
  };
  Applied applied = Apply(LayoutFolder(), kEveryType, config);
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  WritePresetFile(0.0f);
  ASSERT_EQ(applied.instance->ChoosePopup(2, kOpenPreset), PF_Err_NONE);
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(ValueOf(applied.instance->Params(), "Amount"), "10.00");
  // The next choice opens a file again: the newest one now.
  ASSERT_EQ(applied.instance->ChoosePopup(2, kOpenPreset), PF_Err_NONE);
  EXPECT_EQ(ValueOf(applied.instance->Params(), "Amount"), "20.00");
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

TEST(Preset, PresetValuesReachTheirPositionsPastParametersTheHostDoesNotShow) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kOddRecords, ConfigFor(Application::PremierePro));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  ASSERT_EQ(applied.instance->ChoosePopup(2, 2), PF_Err_NONE);  // "High"
  const std::vector<HostParam> params = applied.instance->Params();
  EXPECT_EQ(DescribeParam(3, params[3]).value, "1.00");
  EXPECT_EQ(DescribeParam(4, params[4]).value, "1: ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(DescribeParam(5, params[5]).value, "1728.0, 864.0");
  EXPECT_EQ(DescribeParam(6, params[6]).value, "off");
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

TEST(Preset, ASavedPresetOpensAgainPastParametersTheHostDoesNotShow) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kOddRecords, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  ASSERT_EQ(applied.instance->ChoosePopup(2, 2), PF_Err_NONE);  // "High"
  const std::vector<HostParam> high = applied.instance->Params();
  ASSERT_EQ(applied.instance->ChoosePopup(2, 5), PF_Err_NONE);  // save
  ASSERT_EQ(applied.instance->ChoosePopup(2, 1), PF_Err_NONE);  // "Low"
  ASSERT_EQ(applied.instance->ChoosePopup(2, 4), PF_Err_NONE);  // open
  const std::vector<HostParam> reopened = applied.instance->Params();
  for (int position = 3; position <= 6; ++position) {
    EXPECT_EQ(DescribeParam(position, reopened[static_cast<size_t>(position)]).value,
              DescribeParam(position, high[static_cast<size_t>(position)]).value);
  }
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

TEST(Preset, ATransitionsPresetMovesItsPointInPremierePro) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kTestTransition, ConfigFor(Application::PremierePro));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  ASSERT_EQ(applied.instance->ChoosePopup(2, 2), PF_Err_NONE);  // "Hard"
  const std::vector<HostParam> params = applied.instance->Params();
  EXPECT_EQ(ValueOf(params, "Softness"), "0.00");
  EXPECT_EQ(ValueOf(params, "Center"), "480.0, 540.0");
  EXPECT_EQ(ValueOf(params, "Direction"), "2: Out");
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

}  // namespace
}  // namespace AETest
