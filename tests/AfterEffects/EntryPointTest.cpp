// The plug-in's entry point: which command makes a host object and what each
// answers, global setup's declarations, and errors thrown below the entry
// point (a missing suite) answered as the command's result.
#include <cstring>

#include <gtest/gtest.h>

#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

// The extra record a command is sent with.
enum class Extra { kNone, kChangedParam, kEvent, kArbitraryCompare };

struct CommandCase {
  const char* name;
  PF_Cmd cmd;
  Extra extra;
  PF_Err expected;
  bool makesHost;  // a CAEHost (and with it an effect) is made for the command
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

const CommandCase kCommands[] = {
    {"about", PF_Cmd_ABOUT, Extra::kNone, PF_Err_NONE, false},
    {"do dialog", PF_Cmd_DO_DIALOG, Extra::kNone, PF_Err_NONE, true},
    {"render", PF_Cmd_RENDER, Extra::kNone, PF_Err_NONE, true},
    {"changed parameter without its record", PF_Cmd_USER_CHANGED_PARAM, Extra::kNone, PF_Err_BAD_CALLBACK_PARAM, false},
    {"changed parameter", PF_Cmd_USER_CHANGED_PARAM, Extra::kChangedParam, PF_Err_NONE, true},
    {"update parameters ui", PF_Cmd_UPDATE_PARAMS_UI, Extra::kNone, PF_Err_NONE, true},
    {"event", PF_Cmd_EVENT, Extra::kEvent, PF_Err_NONE, true},
    {"arbitrary callback", PF_Cmd_ARBITRARY_CALLBACK, Extra::kArbitraryCompare, PF_Err_NONE, true},
    {"smart pre-render without its record", PF_Cmd_SMART_PRE_RENDER, Extra::kNone, PF_Err_BAD_CALLBACK_PARAM, true},
    {"smart render without its record", PF_Cmd_SMART_RENDER, Extra::kNone, PF_Err_BAD_CALLBACK_PARAM, true},
    {"sequence flatten", PF_Cmd_SEQUENCE_FLATTEN, Extra::kNone, PF_Err_NONE, false},
    {"frame setup", PF_Cmd_FRAME_SETUP, Extra::kNone, PF_Err_NONE, false},
    {"frame setdown", PF_Cmd_FRAME_SETDOWN, Extra::kNone, PF_Err_NONE, false},
    {"query dynamic flags", PF_Cmd_QUERY_DYNAMIC_FLAGS, Extra::kNone, PF_Err_NONE, false},
    {"a selector past the last", 99, Extra::kNone, PF_Err_NONE, false},
};

class EntryPointTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(EntryPointTest, AnswersEachCommandAndMakesAHostOnlyForItsOwn) {
  const CommandCase& c = GetParam();
  ScratchHome home;
  Applied applied = Apply(LayoutFolder(), kEveryType, ConfigFor(Application::AfterEffects));
  ASSERT_EQ(applied.setupError, PF_Err_NONE);
  ASSERT_EQ(applied.applyError, PF_Err_NONE);

  PF_UserChangedParamExtra changed{PositionOf(applied.instance->Params(), "Amount")};
  PF_EventExtra event{};
  PF_ArbParamsExtra compare{};
  compare.which_function = PF_Arbitrary_COMPARE_FUNC;
  void* extras[] = {nullptr, &changed, &event, &compare};
  const int before = TestEffectsMade();
  const CommandResult result = applied.instance->Command(c.cmd, extras[static_cast<int>(c.extra)]);
  EXPECT_EQ(result.err, c.expected);
  EXPECT_EQ(TestEffectsMade() - before, c.makesHost ? 1 : 0);
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Commands, EntryPointTest, ::testing::ValuesIn(kCommands), CaseName<CommandCase>);

TEST(EntryPoint, AboutNamesTheEffectVersionAndFamilyWithoutAManager) {
  ScratchHome home;
  std::unique_ptr<PluginHost> host = OpenPlugin(LayoutFolder(), kPlain, ConfigFor(Application::AfterEffects));
  ASSERT_TRUE(host);
  std::string text;
  EXPECT_EQ(host->About(&text), PF_Err_NONE);
  EXPECT_EQ(text, "Plain v1.0\rAETest");
  EXPECT_EQ(TestEffectsMade(), 0);  // nothing loaded the effect library
}

struct DeclarationCase {
  const char* name;
  const char* bundle;
  Application application;
  A_long outFlags2;
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.name; }

class DeclarationTest : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(DeclarationTest, GlobalSetupDeclaresWhatInfoPlistSays) {
  const DeclarationCase& c = GetParam();
  ScratchHome home;
  std::unique_ptr<PluginHost> host = OpenPlugin(LayoutFolder(), c.bundle, ConfigFor(c.application));
  ASSERT_TRUE(host);
  ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE);
  const PF_OutData& out = host->LastGlobalSetup().out;
  EXPECT_EQ(out.my_version, 0x80001u);
  EXPECT_EQ(out.out_flags, 0x6008444);
  EXPECT_EQ(out.out_flags2, c.outFlags2);
  EXPECT_EQ(host->Violations(), std::vector<std::string>());  // and Info.plist agrees
}

INSTANTIATE_TEST_SUITE_P(Effects, DeclarationTest,
                         ::testing::Values(DeclarationCase{"ARGB8 only", kEveryType, Application::AfterEffects, 0x408},
                                           DeclarationCase{"float", kOddRecords, Application::PremiereElements, 0x1408},
                                           DeclarationCase{"ARGB32 transition", kTestTransition,
                                                           Application::PremierePro, 0x1408}),
                         CaseName<DeclarationCase>);

TEST(EntryPoint, ATransitionIsRefusedOutsidePremierePro) {
  for (Application application : {Application::AfterEffects, Application::PremiereElements}) {
    ScratchHome home(BuildRoot());
    std::unique_ptr<PluginHost> host = OpenPlugin(RealPluginFolder(), "TransitionsCrossDissolve", ConfigFor(application));
    ASSERT_TRUE(host);
    EXPECT_EQ(host->GlobalSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host->LastGlobalSetup().out.out_flags, 0);  // refused before declaring anything
  }
}

struct WithheldCase {
  const char* name;
  const char* withheld;
  Application application;
  PF_Err paramsSetup;     // what parameter setup answers
  bool showsSuiteMessage;  // the suite helper's message is in return_msg
};

void PrintTo(const WithheldCase& c, std::ostream* os) { *os << c.name; }

class WithheldTest : public ::testing::TestWithParam<WithheldCase> {};

TEST_P(WithheldTest, AMissingCallbackOrSuiteBecomesTheCommandsResult) {
  const WithheldCase& c = GetParam();
  ScratchHome home;
  HostConfig config = ConfigFor(c.application);
  config.withheld = {c.withheld};
  std::unique_ptr<PluginHost> host = OpenPlugin(LayoutFolder(), kEveryType, config);
  ASSERT_TRUE(host);
  ASSERT_EQ(host->GlobalSetup(), PF_Err_NONE);
  PF_Err err = PF_Err_NONE;
  std::unique_ptr<EffectInstance> instance = host->Apply(&err);
  EXPECT_EQ(err, c.paramsSetup);
  const PF_OutData& out = instance->LastResult().out;
  EXPECT_EQ((out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0, c.showsSuiteMessage);
  if (c.showsSuiteMessage) {
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, WithheldTest,
    ::testing::Values(
        WithheldCase{"add_param", "add_param", Application::AfterEffects, PF_Err_INVALID_CALLBACK, false},
        WithheldCase{"handle suite", kPFHandleSuite, Application::AfterEffects, PF_Err_BAD_CALLBACK_PARAM, true},
        WithheldCase{"basic suite", "basic suite", Application::PremierePro, PF_Err_BAD_CALLBACK_PARAM, true},
        WithheldCase{"register_ui", "register_ui", Application::PremiereElements, PF_Err_NONE, false},
        WithheldCase{"strcpy", "strcpy", Application::AfterEffects, PF_Err_NONE, false}),
    CaseName<WithheldCase>);

}  // namespace
}  // namespace AETest
