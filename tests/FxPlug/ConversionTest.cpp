// Values moved between the host and the effect's normalised form, both
// ways, through the real bundle: host values become a saved preset's
// values (read from its file), a preset file's values become host values.
#include <cstring>
#include <numbers>

#include "Zoetra/PresetStore.h"
#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

// The most recent preset of an effect, saved through the host's pop-up.
CEffectPreset SaveThroughHost(PlugInInstance& instance, unsigned int effectId) {
  // The pop-up's next-to-last entry is the one chosen to save: with 5 entries the index is 5 - 2 =
  // 3.0, sent as the first component of the value.
  std::string error;
  const double save = Param(instance, kFxPresetPopupParamId).entries.size() - 2.0;
  // EXPECT rather than ASSERT, so a failed save still goes on to the load and returns a preset;
  // callers check its contents before indexing.
  EXPECT_TRUE(instance.UserSet(kFxPresetPopupParamId, {save, 0, 0}, 0, &error)) << error;
  CEffectPreset preset;
  // The preset is read back from the store's file rather than from the host, so each check covers
  // the whole save path; on a failed load the default preset is returned.
  EXPECT_EQ(Zoetra::LoadPreset("FxTest", effectId, "", &preset), Zoetra::kPresetOk);
  return preset;
}

// Chooses the pop-up's last entry, which brings a preset file's values into the host's parameters;
// callers write that file first with Zoetra::SavePreset.
void LoadThroughHost(PlugInInstance& instance) {
  std::string error;
  const double load = Param(instance, kFxPresetPopupParamId).entries.size() - 1.0;
  EXPECT_TRUE(instance.UserSet(kFxPresetPopupParamId, {load, 0, 0}, 0, &error)) << error;
}

// One point write per case: `host` goes to parameter 1000 and comes back as preset.params[0].
struct PointCase {
  const char* name;
  Application application;
  const char* className;
  unsigned int effectId;
  ParamValue host;
  float x, y;  // as the effect reads them
};
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

const PointCase kPointCases[] = {
    {"flipped_fcpx", Application::FinalCutProX, kEveryType, 0, {0.3, 0.75, 0}, 0.3f, 0.75f},
    {"not_flipped_motion", Application::Motion, kEveryType, 0, {0.3, 0.75, 0}, 0.3f, 0.25f},
    {"clamped_to_the_picture", Application::Motion, kEveryType, 0, {1.5, -0.2, 0}, 1.0f, 1.0f},
    {"free_point_left_as_it_is", Application::Motion, kFreePoint, 2, {1.5, -0.2, 0}, 1.5f, 1.2f},
};

class PointConversion : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointConversion, ReachesTheEffectFlippedAndClampedAsTheHostAndEffectSay) {
  const PointCase& c = GetParam();
  ScratchHome home;
  Opened opened = Open(TestBundle(), c.className, c.application);
  ASSERT_TRUE(opened.instance) << opened.error;
  std::string error;
  ASSERT_TRUE(opened.instance->UserSet(1000, c.host, 0, &error)) << error;
  const CEffectPreset preset = SaveThroughHost(*opened.instance, c.effectId);
  // Asserted before params[0] is read, so an empty preset fails the test instead of indexing past
  // the end.
  ASSERT_FALSE(preset.params.empty());
  EXPECT_EQ(preset.params[0].type, kParamPoint);
  EXPECT_FLOAT_EQ(ParamFloat(preset.params[0], 0), c.x);
  EXPECT_FLOAT_EQ(ParamFloat(preset.params[0], 1), c.y);
}

// CaseName names each instance after the case's `name`, as the PrintTo overload above does for
// failure output.
INSTANTIATE_TEST_SUITE_P(Hosts, PointConversion, ::testing::ValuesIn(kPointCases), CaseName<PointCase>);

TEST(Conversion, EveryTypeReachesTheEffectInItsOwnForm) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::FinalCutProX);
  ASSERT_TRUE(opened.instance) << opened.error;
  PlugInInstance& instance = *opened.instance;
  std::string error;
  // Ids 1001 to 1005 land at preset.params[1] to [5], because [0] holds the point.
  const std::pair<FxParameterId, ParamValue> writes[] = {
      {1001, {2, 0, 0}}, {1002, {12.5, 0, 0}}, {1003, {std::numbers::pi / 2, 0, 0}},
      {1004, {1.0, 0.5, 0.0}}, {1005, {0, 0, 0}}};
  for (const auto& [id, value] : writes) ASSERT_TRUE(instance.UserSet(id, value, 0, &error)) << error;
  const CEffectPreset preset = SaveThroughHost(instance, kEveryTypeId);
  // Groups take slots too, which is why params[6] is a group and not the next value.
  ASSERT_EQ(preset.params.size(), 11u) << "every parameter, groups included";
  EXPECT_EQ(ParamInt(preset.params[1]), 2);
  EXPECT_FLOAT_EQ(ParamFloat(preset.params[2]), 0.25f);
  // pi/2 radians is 90 degrees, and (90 - (-90)) / 360 = 0.5.
  EXPECT_FLOAT_EQ(ParamFloat(preset.params[3]), 0.5f) << "90 degrees between -90 and 270";
  // 0.5 * 255 = 127.5 rounds to 128 = 0x80; red 0xFF is in the low byte, green next, blue 0.
  EXPECT_EQ(ParamInt(preset.params[4]), 0x000080FF) << "(1.0, 0.5, 0.0) rounds to 0x80 green";
  EXPECT_EQ(preset.params[5].data[0], 0);
  EXPECT_EQ(preset.params[6].type, kParamGroup);
  EXPECT_STREQ(preset.familyName, "FxTest");
  EXPECT_STREQ(preset.effectName, "Every Type");
}

// Normalised values of the angle "Turn" (-90 to 270 degrees) and the slider
// "Amount" written to the host and read back come back exactly.
TEST(Conversion, SliderAndAngleValuesRoundTripExactly) {
  ScratchHome home;
  Opened opened = Open(TestBundle(), kEveryType, Application::Motion);
  ASSERT_TRUE(opened.instance) << opened.error;
  PlugInInstance& instance = *opened.instance;
  for (float t : {0.0f, 1.0f / 3, 0.25f, 0.5f, 0.7f, 0.999f, 1.0f}) {
    SCOPED_TRACE(t);
    const CEffectPreset saved = SaveThroughHost(instance, kEveryTypeId);
    // Editing a copy of a fresh save keeps every other parameter as it is, so the load changes
    // only the slider and the angle.
    CEffectPreset edited = saved;
    edited.params[2] = MakeSliderParam(t);
    // The angle is stored in the same normalised slider form as the slider.
    edited.params[3] = MakeSliderParam(t);
    ASSERT_EQ(Zoetra::SavePreset("FxTest", kEveryTypeId, &edited), Zoetra::kPresetOk);
    LoadThroughHost(instance);
    // For example t = 0.25 gives -90 + 90 = 0 degrees, so the host value should be 0 radians.
    const double degrees = -90 + 360 * static_cast<double>(t);
    EXPECT_NEAR(Value(instance, 1003)[0], degrees * std::numbers::pi / 180, 1e-9);
    const CEffectPreset read = SaveThroughHost(instance, kEveryTypeId);
    // EXPECT_EQ, not EXPECT_FLOAT_EQ: host to preset must give back the same float bit for bit.
    EXPECT_EQ(ParamFloat(read.params[2]), t);
    EXPECT_EQ(ParamFloat(read.params[3]), t);
  }
}

}  // namespace
}  // namespace FxTest
