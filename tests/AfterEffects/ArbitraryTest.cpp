// The "Options" arbitrary data: every callback the editor sends for it, with
// the plug-in's constant and with another one, and no handle left behind.
#include <gtest/gtest.h>

#include <cstring>

#include "Hosts/AfterEffects/HandleTable.h"
#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

const std::vector<unsigned char> kDefault = {60, 0, 0, 0, 18, 0, 0, 0};
const std::vector<unsigned char> kOther = {1, 0, 0, 0, 2, 0, 0, 0};
void* const kForeignRefcon = reinterpret_cast<void*>(0x1234);

struct ArbitraryCase {
  const char* name;
  PF_FunctionSelector which;
  bool foreign;  // sent with another plug-in's constant
  PF_Err expected;
  std::vector<unsigned char> bytes;  // the value made or flattened
  A_u_long size;                     // a flat or print size
};

void PrintTo(const ArbitraryCase& c, std::ostream* os) { *os << c.name; }

const ArbitraryCase kCases[] = {
    {"new", PF_Arbitrary_NEW_FUNC, false, PF_Err_NONE, kDefault, 0},
    {"new for another constant", PF_Arbitrary_NEW_FUNC, true, PF_Err_INTERNAL_STRUCT_DAMAGED, {}, 0},
    {"dispose for another constant", PF_Arbitrary_DISPOSE_FUNC, true, PF_Err_INTERNAL_STRUCT_DAMAGED, {}, 0},
    {"copy makes the default", PF_Arbitrary_COPY_FUNC, false, PF_Err_NONE, kDefault, 0},
    {"copy for another constant", PF_Arbitrary_COPY_FUNC, true, PF_Err_NONE, {}, 0},
    {"flat size", PF_Arbitrary_FLAT_SIZE_FUNC, false, PF_Err_NONE, {}, 8},
    {"flatten", PF_Arbitrary_FLATTEN_FUNC, false, PF_Err_NONE, kOther, 0},
    {"interpolate makes the default", PF_Arbitrary_INTERP_FUNC, false, PF_Err_NONE, kDefault, 0},
    {"print size", PF_Arbitrary_PRINT_SIZE_FUNC, false, PF_Err_NONE, {}, 512},
    {"print size for another constant", PF_Arbitrary_PRINT_SIZE_FUNC, true, PF_Err_UNRECOGNIZED_PARAM_TYPE, {}, 0},
    {"print", PF_Arbitrary_PRINT_FUNC, false, PF_Err_NONE, {}, 0},
    {"scan", PF_Arbitrary_SCAN_FUNC, false, PF_Err_NONE, {}, 0},
};

class ArbitraryTest : public ::testing::TestWithParam<ArbitraryCase> {};

TEST_P(ArbitraryTest, AnswersTheCallback) {
  const ArbitraryCase& c = GetParam();
  ScratchHome home;
  const size_t handlesBefore = HandleTable::Instance().LiveCount();
  {
    Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::AfterEffects));
    ASSERT_EQ(applied.applyError, PF_Err_NONE);
    // The value as a saved project would bring it back: other bytes than the default.
    ASSERT_EQ(applied.instance->Arbitrary(PF_Arbitrary_UNFLATTEN_FUNC, std::nullopt, kOther).bytes, kOther);

    const ArbitraryResult result =
        applied.instance->Arbitrary(c.which, c.foreign ? std::optional<void*>(kForeignRefcon) : std::nullopt);
    EXPECT_EQ(result.err, c.expected);
    if (c.which != PF_Arbitrary_PRINT_FUNC) {
      EXPECT_EQ(result.bytes, c.bytes);
    }
    EXPECT_EQ(result.size, c.size);
    EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
  }
  // Every value made went back to the plug-in (or the host) when the effect was removed.
  EXPECT_EQ(HandleTable::Instance().LiveCount(), handlesBefore);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ArbitraryTest, ::testing::ValuesIn(kCases), CaseName<ArbitraryCase>);

TEST(Arbitrary, AnyTwoValuesCompareEqual) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::PremierePro));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  EXPECT_EQ(applied.instance->Arbitrary(PF_Arbitrary_COMPARE_FUNC).compare, PF_ArbCompare_EQUAL);
}

TEST(Arbitrary, UnflattenTakesOnlyEightBytes) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  const ArbitraryResult result =
      applied.instance->Arbitrary(PF_Arbitrary_UNFLATTEN_FUNC, std::nullopt, std::vector<unsigned char>(12, 7));
  EXPECT_EQ(result.err, PF_Err_NONE);
  EXPECT_TRUE(result.bytes.empty());  // no value made
  EXPECT_EQ(applied.instance->Arbitrary(PF_Arbitrary_FLATTEN_FUNC).bytes, kDefault);
}

TEST(Arbitrary, WithoutTheHostsHandleCallbacksTheValueStillMakesItsWay) {
  ScratchHome home;
  HostConfig config = ConfigFor(Application::AfterEffects);
  config.withheld = {"host_lock_handle", "host_dispose_handle"};
  const size_t handlesBefore = HandleTable::Instance().LiveCount();
  {
    Applied applied = Apply(LayoutFolder(), kEveryType, config);
    ASSERT_EQ(applied.applyError, PF_Err_NONE);
    EXPECT_EQ(applied.instance->Arbitrary(PF_Arbitrary_FLATTEN_FUNC).bytes, kDefault);
    EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
  }
  EXPECT_EQ(HandleTable::Instance().LiveCount(), handlesBefore);
}

TEST(Arbitrary, TheOptionsControlAsksForTheEffectControlsEvents) {
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kPlain, ConfigFor(Application::PremiereElements));
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  ASSERT_TRUE(applied.instance->CustomUI());
  EXPECT_EQ(applied.instance->CustomUI()->events, PF_CustomEFlag_EFFECT);
}

}  // namespace
}  // namespace AETest
