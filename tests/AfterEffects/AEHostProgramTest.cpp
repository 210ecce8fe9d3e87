// The aehost program, run as a real process on the build's plug-ins and the
// test layout: its output, and its one-line errors with a non-zero exit.
#include <gtest/gtest.h>

#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

TEST(AEHostProgram, ListsEveryPluginWithItsMatchNameCategoryAndEffect) {
  ScratchHome home(BuildRoot());
  const ProgramRun run = RunAEHost({"list"});
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  EXPECT_NE(run.output.find("\nTransitionsCrossDissolve     Transitions Cross Dissolve     Transitions  0 Cross Dissolve\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("24 Flash"), std::string::npos);
  EXPECT_NE(run.output.find("67 Luma Morph"), std::string::npos);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 69);  // heading and 68 effects
}

TEST(AEHostProgram, ShowsTheParameterListOfARealPluginInPremierePro) {
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  const ProgramRun run = RunAEHost({"params", "--app", "ppro", "--plugin", "Dip to Color"});
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  EXPECT_EQ(run.output.rfind("Dip to Color v1.0 (Transitions) in Adobe Premiere Pro 13.4\n", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("3    3     COLOR           Color    #000000"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("5    5     LAYER           Input    1920x1080        none"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("num_params 6\n"), std::string::npos) << run.output;
}

TEST(AEHostProgram, AppliesAPresetChoice) {
  ScratchHome home;
  const ProgramRun run = RunAEHost({"preset", "--folder", LayoutFolder(), "--app", "prel", "--plugin", kEveryType,
                             "--choose", "Second"});
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  EXPECT_NE(run.output.find("chose entry 2: Second\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("3: Screen"), std::string::npos) << run.output;
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

const ErrorCase kErrors[] = {
    {"a transition in After Effects",
     {"params", "--app", "ae", "--plugin", "TransitionsCrossDissolve"},
     "aehost: Cross Dissolve v1.0 (Transitions): global setup failed: error 512 (PF_Err_INTERNAL_STRUCT_DAMAGED)"},
    {"an unknown plug-in", {"params", "--plugin", "Nothing"}, "aehost: no plug-in named \"Nothing\" in "},
    {"an unknown application", {"params", "--app", "fcp", "--plugin", "Iris"},
     "aehost: --app must be ae, ppro or prel, not \"fcp\""},
    {"a bad version", {"params", "--version", "13", "--plugin", "Iris"},
     "aehost: --version must be MAJOR.MINOR, not \"13\""},
    {"no choice", {"preset", "--plugin", "Iris"}, "aehost: preset needs --choose"},
    {"a choice past the pop-up",
     {"preset", "--app", "ppro", "--plugin", "Iris", "--choose", "99"},
     "aehost: \"99\" is no entry of the \"Presets\" pop-up"},
    {"an unknown command", {"draw"}, "aehost: unknown command \"draw\"; try \"aehost help\""},
    {"withholding what the editor does not have", {"params", "--plugin", "Iris", "--withhold", "PF Nothing Suite"},
     "aehost: --withhold: the editor has no callback or suite \"PF Nothing Suite\""},
    {"a suite withheld in Premiere Pro CC",
     {"params", "--app", "ppro", "--plugin", "Iris", "--withhold", "PF Transition Suite"},
     "aehost: Iris v1.0 (Transitions): global setup failed: error 512 (PF_Err_INTERNAL_STRUCT_DAMAGED); alert "
     "Transitions Warning: You installed a version"},
};

class AEHostErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(AEHostErrorTest, FailsWithOneLineAndNoOutput) {
  const ErrorCase& c = GetParam();
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  const ProgramRun run = RunAEHost(c.args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errorLine.rfind(c.error, 0), 0u) << run.errorLine;
}

INSTANTIATE_TEST_SUITE_P(Errors, AEHostErrorTest, ::testing::ValuesIn(kErrors), CaseName<ErrorCase>);

}  // namespace
}  // namespace AETest
