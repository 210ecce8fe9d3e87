// aehost render and aehost ui run as real processes: a transition rendered
// through the real plug-in in emulated Premiere Pro agrees with the
// transitions command's CPU render of the same effect (a largest channel
// difference of 1% keeps the PSNR above 40 dB), and out of process as in
// process within a level of rounding; the strip is written and a click reported; failures are one line,
// a non-zero exit and no output file.
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Subprocess.h"
#include "tests/AfterEffects/AETestSupport.h"
#include "tests/Tools/ToolRunner.h"

namespace AETest {
namespace {

constexpr float kFortyDecibels = 0.01f;

// The sample pictures of the transitions command in a scratch folder.
class RenderProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ToolTest::RunTransitions({"sample", "--out", "a.png", "--size", "64x36"}, m_dir.Path().string()).exitCode, 0);
    ASSERT_EQ(ToolTest::RunTransitions({"sample", "--out", "b.png", "--size", "64x36", "--pattern", "rings"},
                                       m_dir.Path().string())
                  .exitCode,
              0);
  }
  std::string File(const std::string& name) const { return (m_dir.Path() / name).string(); }

  // The transitions command's CPU render of `effect` with `extra` options into `out`.
  void RenderWithTransitions(const std::string& effect, const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> args = {"render", "--effect", effect, "--from", "a.png", "--to", "b.png", "--out", out,
                                     "--mode", "cpu"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolTest::RunResult run = ToolTest::RunTransitions(args, m_dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  }
  ProgramRun RenderWithAEHost(const std::string& plugin, const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> args = {"render", "--app", "ppro", "--plugin", plugin, "--from", File("a.png"), "--to",
                                     File("b.png"), "--out", File(out)};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunAEHost(args);
  }

  ToolTest::ScratchDir m_dir;
};

struct AgreementCase {
  const char* name;
  const char* effect;
  std::vector<std::string> options;
};

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

const AgreementCase kAgreements[] = {
    {"Cross Dissolve, which takes A-first frames", "Cross Dissolve", {"--progress", "0.3"}},
    {"Dip to Color, which takes B-first frames only", "Dip to Color", {"--progress", "0.7"}},
    {"Linear Wipe, whose geometry shows the row order", "Linear Wipe", {"--progress", "0.4"}},
    {"Echo Dissolve, which reads earlier frames", "Echo Dissolve", {"--progress", "0.5"}},
    {"Iris with a preset", "Iris", {"--progress", "0.5", "--preset", "Star"}},
};

class RenderAgreementTest : public RenderProgramTest, public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(RenderAgreementTest, PremiereProAgreesWithTheTransitionsCommand) {
  const AgreementCase& c = GetParam();
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  RenderWithTransitions(c.effect, c.options, "expected.png");
  const ProgramRun run = RenderWithAEHost(c.effect, c.options, "ae.png");
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  EXPECT_NE(run.output.find("in Adobe Premiere Pro 13.4\nwrote "), std::string::npos) << run.output;
  const Tools::Picture expected = ToolTest::LoadPng(File("expected.png"));
  const Tools::Picture rendered = ToolTest::LoadPng(File("ae.png"));
  ASSERT_FALSE(rendered.Empty());
  EXPECT_LE(ToolTest::MaxDifference(rendered, expected), kFortyDecibels);
}

INSTANTIATE_TEST_SUITE_P(Effects, RenderAgreementTest, ::testing::ValuesIn(kAgreements), CaseName<AgreementCase>);

TEST_F(RenderProgramTest, AFrameSequenceAgreesFrameByFrame) {
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  RenderWithTransitions("Clock Wipe", {"--frames", "3"}, "t%d.png");
  const ProgramRun run = RenderWithAEHost("Clock Wipe", {"--frames", "3"}, "ae%d.png");
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Tools::Picture rendered = ToolTest::LoadPng(File("ae" + std::to_string(i) + ".png"));
    ASSERT_FALSE(rendered.Empty());
    EXPECT_LE(ToolTest::MaxDifference(rendered, ToolTest::LoadPng(File("t" + std::to_string(i) + ".png"))),
              kFortyDecibels);
  }
}

TEST_F(RenderProgramTest, AClipTransitionAgreesWithTheTransitionsCommand) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(ToolTest::MakeClip(File("a.mp4"), "testsrc", 64, 36, 10, 2));
  ASSERT_TRUE(ToolTest::MakeClip(File("b.mp4"), "testsrc2", 64, 36, 10, 2));
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  const ToolTest::RunResult expected = ToolTest::RunTransitions(
      {"render", "--effect", "Iris", "--from", "a.mp4", "--to", "b.mp4", "--out", "t.mp4", "--mode", "cpu"},
      m_dir.Path().string());
  ASSERT_EQ(expected.exitCode, 0) << expected.errorLine;
  const ProgramRun run = RunAEHost({"render", "--app", "ppro", "--plugin", "Iris", "--from", File("a.mp4"), "--to",
                                    File("b.mp4"), "--out", File("ae.mp4")});
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  EXPECT_NE(run.output.find("(10 transition frames)"), std::string::npos) << run.output;
  EXPECT_EQ(ToolTest::CountFrames(File("ae.mp4")), ToolTest::CountFrames(File("t.mp4")));
  // The middle of the transition (frame 15 of 30), decoded from both.
  for (const char* clip : {"t", "ae"}) {
    ASSERT_TRUE(Platform::RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + File(std::string(clip) + ".mp4"),
                                      "-vf", "select=eq(n\\,15)", "-frames:v", "1", "-y",
                                      "file:" + File(std::string(clip) + "15.png")}));
  }
  EXPECT_LE(ToolTest::MaxDifference(ToolTest::LoadPng(File("ae15.png")), ToolTest::LoadPng(File("t15.png"))),
            kFortyDecibels);
}

TEST_F(RenderProgramTest, OutOfProcessGivesThePixelsOfTheRenderInProcess) {
  ScratchHome home(BuildRoot());
  ProgramRun run = RenderWithAEHost("Cross Dissolve", {"--progress", "0.6"}, "oop.png");
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  run = RenderWithAEHost("Cross Dissolve", {"--progress", "0.6"}, "cpu.png");
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  const Tools::Picture outOfProcess = ToolTest::LoadPng(File("oop.png"));
  ASSERT_FALSE(outOfProcess.Empty());
  // The server renders on its GPU: at most one 8-bit level of rounding apart.
  EXPECT_LE(ToolTest::MaxDifference(outOfProcess, ToolTest::LoadPng(File("cpu.png"))), 1.5f / 255);
}

TEST_F(RenderProgramTest, AFilterRendersInAfterEffectsThroughTheSmartRenderInFloat) {
  ScratchHome home(LayoutFolder());
  const ProgramRun run = RunAEHost({"render", "--folder", LayoutFolder(), "--plugin", kChannelProbe, "--from",
                                    File("a.png"), "--out", File("probe.png"), "--smart", "--depth", "16"});
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  const Tools::Picture rendered = ToolTest::LoadPng(File("probe.png"));
  ASSERT_TRUE(rendered.IsFloat());  // a 16-bit file
  const Tools::Picture input = ToolTest::LoadPng(File("a.png"));
  // Blue from red, green from blue, red from green.
  EXPECT_NEAR(rendered.Channel(5, 5, 0), input.Channel(5, 5, 2), 1e-3);
  EXPECT_NEAR(rendered.Channel(5, 5, 1), input.Channel(5, 5, 0), 1e-3);
  EXPECT_NEAR(rendered.Channel(5, 5, 2), input.Channel(5, 5, 1), 1e-3);
}

TEST_F(RenderProgramTest, TheStripIsWrittenAndAClickReported) {
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  const ProgramRun run =
      RunAEHost({"ui", "--app", "ppro", "--plugin", "Iris", "--out", File("strip.png"), "--click", "66,10"});
  ASSERT_EQ(run.exitCode, 0) << run.errorLine;
  EXPECT_NE(run.output.find("wrote " + File("strip.png") + " (240x20)\nclick at 66,10: cursor 23, info\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("  Capabilities: "), std::string::npos) << run.output;
  const Tools::Picture strip = ToolTest::LoadPng(File("strip.png"));
  ASSERT_EQ(strip.Width(), 240);
  EXPECT_EQ(strip.Row(10)[4 * 40], 0x80);  // the face of "Info", 36 pixels in
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // after render --app ppro --from a.png --to b.png --out out.png
  std::string error;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {"an unknown parameter", {"--plugin", "Iris", "--param", "Sharpness=3"},
     "aehost: Iris v1.0 (Transitions) has no parameter \"Sharpness\""},
    {"a bad value", {"--plugin", "Iris", "--param", "Softness=soft"}, "aehost: \"soft\" is no value of FLOAT_SLIDER parameter \"Softness\""},
    {"an unknown preset", {"--plugin", "Iris", "--preset", "Nothing"},
     "aehost: \"Nothing\" is no entry of the \"Presets\" pop-up"},
    {"a transition through the smart render", {"--plugin", "Iris", "--smart"},
     "aehost: Iris v1.0 (Transitions) is a transition, whose second input only PF_Cmd_RENDER carries"},
    {"16 bits without the smart render", {"--plugin", "Iris", "--depth", "16"},
     "aehost: --depth 16 needs --smart"},
    {"a progress past the end", {"--plugin", "Iris", "--progress", "1.5"},
     "aehost: --progress must be a number from 0 to 1, not \"1.5\""},
    {"a missing input", {"--plugin", "Iris", "--from", "/nonexistent/a.png"},
     "aehost: cannot read /nonexistent/a.png: No such file or directory"},
};

class RenderFailureTest : public RenderProgramTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RenderFailureTest, FailsWithOneLineAndWritesNothing) {
  const FailureCase& c = GetParam();
  ScratchHome home(BuildRoot());
  home.SetEffectSetting("Transitions", std::nullopt, "Forced CPU", "yes");
  std::vector<std::string> args = {"render", "--app", "ppro", "--from", File("a.png"), "--to", File("b.png"),
                                   "--out", File("out.png")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramRun run = RunAEHost(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errorLine.rfind(c.error, 0), 0u) << run.errorLine;
  EXPECT_NE(access(File("out.png").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, RenderFailureTest, ::testing::ValuesIn(kFailures), CaseName<FailureCase>);

}  // namespace
}  // namespace AETest
