// The fxhost program, run as a real process on the build's bundle and the
// test layout: its output, and its one-line errors with a non-zero exit and
// nothing written.
#include <filesystem>

#include "Platform/PipedProcess.h"
#include "Platform/Subprocess.h"
#include "Tools/PngIO.h"
#include "tests/FxPlug/FxTestSupport.h"

namespace FxTest {
namespace {

// status stays -1 when the process cannot be started or its exit status is not available.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string error;
};

// Runs fxhost with `args`, collecting its stdout in `out`, its exit status, and its last error
// line.
ProgramRun FxHost(std::vector<std::string> args) {
  // The program path goes first, as argv[0].
  args.insert(args.begin(), FxHostProgram());
  ProgramRun run;
  std::unique_ptr<Platform::PipedProcess> process =
      Platform::PipedProcess::Start(args, Platform::PipedProcess::Pipe::kReadOutput, &run.error);
  // On a failed start `error` holds the reason from Start and status stays -1.
  if (!process) return run;
  std::string chunk(8192, '\0');
  // Reads in 8192-byte chunks until Read returns 0, appending only the n bytes actually read each
  // time.
  for (size_t n; (n = process->Read(chunk.data(), chunk.size())) > 0;) run.out.append(chunk, 0, n);
  run.status = process->Finish().value_or(-1);
  // Replaces any start error with the process's last error line, which FxHostErrors compares
  // whole.
  run.error = process->LastErrorLine();
  return run;
}

TEST(FxHostProgram, ListsTheClassesOfTheBuildsBundle) {
  ScratchHome home(BuildRoot());
  const ProgramRun run = FxHost({"list"});
  ASSERT_EQ(run.status, 0) << run.error;
  // One line per class of the real bundle, 68 in all, matching the count in EntryTest.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 68);
  // The first line starts with the class, display name, group and a label, separated by tabs.
  EXPECT_EQ(run.out.rfind("CCorvaneTransitionsCrossDissolve\tCross Dissolve\tTransitions\tTransitions 0\t", 0), 0u)
      << run.out;
}

// Runs four commands in a row against the test bundle in one scratch home, so the save's file can
// be counted afterwards.
TEST(FxHostProgram, ShowsParametersAppliesPresetsAndClicksButtons) {
  ScratchHome home;
  const std::string bundle = TestBundle();
  ProgramRun run = FxHost({"params", "--app", "fcpx", "--class", kEveryType, "--bundle", bundle});
  ASSERT_EQ(run.status, 0) << run.error;
  // Green 0x80 is printed as 128 / 255 = 0.501961; the two-space indent on 1007 marks a parameter
  // listed inside a group.
  EXPECT_NE(run.out.find("\n1004\tcolor\tTint\t(0, 0.501961, 1)\t\tflags 0x00\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  1007\tfloat\tLow\t2\t[2, 4]\tflags 0x00\n"), std::string::npos) << run.out;

  run = FxHost({"preset", "--app", "motion", "--class", kEveryType, "--bundle", bundle, "--choose", "1"});
  ASSERT_EQ(run.status, 0) << run.error;
  EXPECT_NE(run.out.find("undo group \"Apply preset\" begins\n"), std::string::npos) << run.out;
  // Choosing entry 1 applies a preset that moves Center to (0.5, 0.75), inside an undo group.
  EXPECT_NE(run.out.find("\n1000\tpoint\tCenter\t(0.5, 0.75)\t"), std::string::npos) << run.out;

  run = FxHost({"preset", "--app", "fcp7", "--class", kEveryType, "--bundle", bundle, "--choose", "save"});
  ASSERT_EQ(run.status, 0) << run.error;
  // Exactly one preset file for the effect, the one written by this save.
  EXPECT_EQ(home.PresetFiles(kEveryTypeId).size(), 1u);

  run = FxHost({"click", "--app", "fce", "--class", kEveryType, "--bundle", bundle, "--button", "preset:1"});
  ASSERT_EQ(run.status, 0) << run.error;
  // After clicking "preset:1", the output includes the entry `* 1 B`.
  EXPECT_NE(run.out.find("    * 1 B\n"), std::string::npos) << run.out;
}

// Drawing the custom views into a PNG; near-black pixels show the titles were drawn.
TEST(FxHostProgram, DrawsTheCustomViewsIntoAPicture) {
  ScratchHome home;
  const std::string out = home.Folder().File("panel.png");
  const ProgramRun run = FxHost({"ui", "--app", "fcp7", "--class", kEveryType, "--bundle", TestBundle(), "--out", out});
  ASSERT_EQ(run.status, 0) << run.error;
  EXPECT_NE(run.out.find("button \"Help\""), std::string::npos) << run.out;
  // The titles are drawn: the only near-black pixels are their letters'.
  Tools::Picture panel;
  ASSERT_TRUE(Tools::ReadPng(out, panel).ok());
  int dark = 0;
  for (int y = 0; y < panel.Height(); ++y) {
    for (int x = 0; x < panel.Width(); ++x) {
      const uint8_t* pixel = panel.Row(y) + 4 * x;
      // A pixel counts as dark when red, green and blue are all below 50.
      dark += pixel[0] < 50 && pixel[1] < 50 && pixel[2] < 50 ? 1 : 0;
    }
  }
  EXPECT_GT(dark, 40);
}

// Renders between two sample pictures made by the transitions program; the listing check at the
// end shows the render wrote nothing else.
TEST(FxHostProgram, RendersEveryFrameOfAnEffectIntoAPattern) {
  ScratchHome home(BuildRoot());
  const std::string a = home.Folder().File("a.png"), b = home.Folder().File("b.png");
  // The two inputs differ in pattern: bars for `a`, rings for `b`.
  for (const auto& [picture, pattern] : {std::pair{a, "bars"}, std::pair{b, "rings"}}) {
    ASSERT_EQ(Platform::RunProcess({TRANSITIONS_PROGRAM, "sample", "--out", picture, "--pattern", pattern, "--size",
                                    "64x36"},
                                   {true, false}),
              0);
  }
  const ProgramRun run = FxHost({"render", "--app", "motion", "--class", "CCorvaneTransitionsCrossDissolve", "--from", a,
                                 "--to", b, "--out", home.Folder().File("f_%d.png"), "--frames", "3"});
  ASSERT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(run.out, "wrote 3 frames\n");
  EXPECT_EQ(home.Folder().Files(), (std::vector<std::string>{"a.png", "b.png", "f_0.png", "f_1.png", "f_2.png"}));
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class FxHostErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every failure must exit with 1, print nothing to stdout, give one prefixed error line, and write
// no picture.
TEST_P(FxHostErrors, AreOneLineWithANonZeroExitAndNothingWritten) {
  const ErrorCase& c = GetParam();
  ScratchHome home;
  std::vector<std::string> args = c.args;
  // BUNDLE and OUT are placeholders replaced by the test bundle and a file in this scratch home.
  for (std::string& arg : args) {
    if (arg == "BUNDLE") arg = TestBundle();
    if (arg == "OUT") arg = home.Folder().File("panel.png");
  }
  const ProgramRun run = FxHost(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.error, std::string("fxhost: ") + c.error);
  // `OUT` points at panel.png, so this confirms the failing ui command left no picture behind.
  EXPECT_FALSE(std::filesystem::exists(home.Folder().File("panel.png")));
}

// Covers errors in arguments, in the bundle, in the host's views and in the preset pop-up's range.
const ErrorCase kErrorCases[] = {
    {"unknown_command", {"render2"}, "unknown command \"render2\" (see fxhost help)"},
    {"unknown_application", {"params", "--app", "premiere", "--class", "X"}, "--app takes fcp7, fcpx, fce or motion, not \"premiere\""},
    {"no_class", {"params", "--app", "fcpx"}, "params needs --class"},
    {"unknown_class", {"params", "--app", "fcpx", "--class", "CNope", "--bundle", "BUNDLE"}, "the bundle lists no class CNope"},
    {"no_bundle", {"list", "--bundle", "/nonexistent/TransitionsFx.bundle"}, "no readable Info.plist in /nonexistent/TransitionsFx.bundle"},
    {"bad_withhold", {"params", "--withhold", "FxMagicAPI"}, "nothing named \"FxMagicAPI\" can be withheld"},
    {"views_in_fcpx", {"ui", "--app", "fcpx", "--class", kEveryType, "--bundle", "BUNDLE", "--out", "OUT"}, "the host shows no custom views of this class"},
    {"button_without_views", {"click", "--app", "motion", "--class", kEveryType, "--bundle", "BUNDLE", "--button", "info"}, "no button \"Info\" in the custom views"},
    {"frames_without_a_pattern", {"render", "--class", kEveryType, "--from", "a.png", "--out", "seq.png", "--frames", "2"},
     "bad output pattern 'seq.png': it needs one integer conversion such as %04d"},
    {"bad_field", {"render", "--class", kEveryType, "--from", "a.png", "--out", "b.png", "--field", "both"},
     "--field takes upper or lower, not \"both\""},
    {"preset_out_of_range", {"preset", "--app", "fcpx", "--class", kEveryType, "--bundle", "BUNDLE", "--choose", "9"}, "a pop-up index outside its entries"},
};

// Each error case becomes its own test, named after its `name`.
INSTANTIATE_TEST_SUITE_P(Commands, FxHostErrors, ::testing::ValuesIn(kErrorCases), CaseName<ErrorCase>);

}  // namespace
}  // namespace FxTest
