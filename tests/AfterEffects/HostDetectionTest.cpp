// How the plug-in tells the editors and their versions apart, seen from the
// editor: the stop alert of Premiere Pro CC, the point conversion of Premiere
// Pro CS4 and later, and the pixel format only Premiere Pro is asked for.
#include <gtest/gtest.h>

#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "Zoetra/PresetStore.h"
#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

struct VersionCase {
  const char* name;
  Application application;
  Version version;
  bool expected;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

// Premiere Pro 13.4 and later 13.x ("CC") warns when the transition input
// cannot be registered.
const VersionCase kAlertCases[] = {
    {"Premiere Pro 13.4", Application::PremierePro, Version{13, 4}, true},
    {"Premiere Pro 13.9", Application::PremierePro, Version{13, 9}, true},
    {"Premiere Pro 13.3", Application::PremierePro, Version{13, 3}, false},
    {"Premiere Pro 12.9", Application::PremierePro, Version{12, 9}, false},
    {"Premiere Pro 14.0", Application::PremierePro, Version{14, 0}, false},
};

class StopAlertTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(StopAlertTest, AnUnregisteredTransitionInputWarnsOnlyInPremiereProCC) {
  const VersionCase& c = GetParam();
  ScratchHome home;
  HostConfig config = ConfigFor(c.application, c.version);
  config.withheld = {kPFTransitionSuite};
  std::unique_ptr<PluginHost> host = OpenPlugin(LayoutFolder(), kTestTransition, config);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->GlobalSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
  const std::vector<Alert> alerts = host->Alerts();
  ASSERT_EQ(alerts.size(), c.expected ? 1u : 0u);
  if (c.expected) {
    EXPECT_EQ(alerts[0].title, "AETest Warning");
    EXPECT_EQ(alerts[0].message,
              "You installed a version of this product which is only compatible with Adobe Premiere Pro CC 7.1 or "
              "greater.\nPlease update your Adobe Premiere Pro to the latest version.");
    EXPECT_EQ(alerts[0].button, "OK");
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, StopAlertTest, ::testing::ValuesIn(kAlertCases), CaseName<VersionCase>);

// Premiere Pro 12.5 to 13.x ("CS4 and later") reads a point against the
// layer; the others against PF_InData's size and the downsampling.
const VersionCase kPointCases[] = {
    {"Premiere Pro 12.4", Application::PremierePro, Version{12, 4}, false},
    {"Premiere Pro 12.5", Application::PremierePro, Version{12, 5}, true},
    {"Premiere Pro 13.0", Application::PremierePro, Version{13, 0}, true},
    {"Premiere Pro 13.9", Application::PremierePro, Version{13, 9}, true},
    {"Premiere Pro 14.0", Application::PremierePro, Version{14, 0}, false},
    {"After Effects", Application::AfterEffects, Version{13, 28}, false},
    {"Premiere Elements", Application::PremiereElements, Version{13, 2}, false},
};

class PointConversionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(PointConversionTest, APointIsReadAgainstTheLayerFromPremiereProCS4On) {
  const VersionCase& c = GetParam();
  ScratchHome home;
  HostConfig config = ConfigFor(c.application, c.version);
  config.downsampleX = PF_RationalScale{1, 2};
  config.downsampleY = PF_RationalScale{1, 2};
  Applied applied = Apply(LayoutFolder(), kEveryType, config);
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  ASSERT_EQ(applied.instance->ChoosePopup(2, 6), PF_Err_NONE);  // "Save Preset As:"
  const std::vector<std::string> files = home.PresetFiles("AETest", 0);
  ASSERT_EQ(files.size(), 1u);
  CEffectPreset saved;
  ASSERT_EQ(Zoetra::LoadPreset("AETest", 0, files.front(), &saved), Zoetra::kPresetOk);
  // The point sits at half the layer; at half resolution the older reading
  // takes it for the whole width (and keeps it inside the frame).
  EXPECT_FLOAT_EQ(ParamFloat(saved.params[0], 0), c.expected ? 0.5f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Versions, PointConversionTest, ::testing::ValuesIn(kPointCases), CaseName<VersionCase>);

struct FormatCase {
  const char* name;
  Application application;
  const char* withheld;
  std::vector<PrPixelFormat> formats;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase kFormatCases[] = {
    {"Premiere Pro", Application::PremierePro, "", {PrPixelFormat_BGRA_4444_8u}},
    {"Premiere Pro without the suite", Application::PremierePro, kPFPixelFormatSuite, {}},
    {"Premiere Elements", Application::PremiereElements, "", {}},
    {"After Effects", Application::AfterEffects, "", {}},
};

class PixelFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PixelFormatTest, OnlyPremiereProIsAskedForEightBitBGRA) {
  const FormatCase& c = GetParam();
  ScratchHome home;
  HostConfig config = ConfigFor(c.application);
  if (c.withheld[0] != '\0') config.withheld = {c.withheld};
  std::unique_ptr<PluginHost> host = OpenPlugin(LayoutFolder(), kEveryType, config);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->GlobalSetup(), PF_Err_NONE);
  EXPECT_EQ(host->PixelFormats(), c.formats);
}

INSTANTIATE_TEST_SUITE_P(Editors, PixelFormatTest, ::testing::ValuesIn(kFormatCases), CaseName<FormatCase>);

}  // namespace
}  // namespace AETest
