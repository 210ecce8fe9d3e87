// The transitions program run for real on small inputs: listing, renders on
// the CPU and the GPU in this process, parameters of every type, presets,
// 16-bit pictures, frame sequences with a contact sheet, clips, and every
// kind of user error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/Tools/ToolRunner.h"

namespace {

using ToolTest::LoadPng;
using ToolTest::MaxDifference;
using ToolTest::RunTransitions;

class TransitionsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_EQ(Run({"sample", "--out", "a.png", "--size", "48x32"}).exitCode, 0);
    ASSERT_EQ(Run({"sample", "--out", "b.png", "--size", "48x32", "--pattern", "rings"}).exitCode, 0);
  }
  ToolTest::RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    return RunTransitions(args, dir.Path(), prefix);
  }
  // Renders `effect` from a.png to b.png into `out` with extra arguments.
  ToolTest::RunResult Render(const std::string& effect, const std::string& out,
                             std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"render", "--effect", effect, "--from", "a.png", "--to", "b.png",
                                     "--out", out, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  Tools::Picture Load(const std::string& name) { return LoadPng(dir.File(name)); }
  std::string Bytes(const std::string& name) {
    std::ifstream file(dir.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  ToolTest::ScratchDir dir;
};

TEST_F(TransitionsProgram, ListNamesEveryEffectWithItsParameters) {
  ToolTest::RunResult result = Run({"list"});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_NE(result.output.find("0  Cross Dissolve"), std::string::npos);
  EXPECT_NE(result.output.find("Linear Wipe"), std::string::npos);
  EXPECT_NE(result.output.find("Hold: slider 0 .. 0.8, default 0.1"), std::string::npos);
  EXPECT_NE(result.output.find("transition"), std::string::npos);
}

TEST_F(TransitionsProgram, ListVerboseFirstTellsWhatBecameOfEachLibraryBundle) {
  ToolTest::RunResult result = Run({"list", "--verbose"});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_EQ(result.output.rfind("Effect libraries in ", 0), 0u) << result.output;
  const size_t library = result.output.find("\n  Transitions.bundle: family \"Transitions\", ");
  EXPECT_NE(library, std::string::npos) << result.output;
  EXPECT_GT(result.output.find("0  Cross Dissolve"), library);
}

TEST_F(TransitionsProgram, InfoShowsPresetsWithTheirValues) {
  ToolTest::RunResult result = Run({"info", "linear-wipe"});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_NE(result.output.find("presets:"), std::string::npos);
  EXPECT_NE(result.output.find("Top to Bottom: Angle=90"), std::string::npos);
}

TEST_F(TransitionsProgram, CrossDissolveEndsAtEachInputOnCpuAndGpu) {
  for (const char* mode : {"cpu", "gpu"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(Render("Cross Dissolve", "start.png", {"--progress", "0", "--mode", mode}).exitCode, 0);
    ASSERT_EQ(Render("Cross Dissolve", "end.png", {"--progress", "1", "--mode", mode}).exitCode, 0);
    EXPECT_LE(MaxDifference(Load("start.png"), Load("a.png")), 2.0f / 255);
    EXPECT_LE(MaxDifference(Load("end.png"), Load("b.png")), 2.0f / 255);
  }
}

TEST_F(TransitionsProgram, GpuMatchesCpu) {
  ASSERT_EQ(Render("Iris", "cpu.png", {"--mode", "cpu"}).exitCode, 0);
  ToolTest::RunResult gpu = Render("Iris", "gpu.png", {"--mode", "gpu"});
  ASSERT_EQ(gpu.exitCode, 0) << gpu.errorLine;
  EXPECT_LE(MaxDifference(Load("cpu.png"), Load("gpu.png")), 0.1f);
}

TEST_F(TransitionsProgram, ColourParameterReachesTheEffect) {
  ASSERT_EQ(Render("dip to color", "red.png",
                   {"--mode", "cpu", "--param", "Color=#FF0000", "--param", "hold=0.8"})
                .exitCode,
            0);
  Tools::Picture red = Load("red.png");
  ASSERT_FALSE(red.Empty());
  EXPECT_NEAR(red.Channel(10, 10, 2), 1.0f, 0.02f);  // R
  EXPECT_NEAR(red.Channel(10, 10, 1), 0.0f, 0.02f);  // G
  EXPECT_NEAR(red.Channel(10, 10, 0), 0.0f, 0.02f);  // B
}

// Each parameter type, given a value other than its default, changes the picture.
TEST_F(TransitionsProgram, EveryParameterTypeChangesTheResult) {
  struct Case {
    const char* effect;
    const char* param;
  };
  const Case cases[] = {
      {"Linear Wipe", "angle=90"},         // slider (angle)
      {"Iris", "center=0.2,0.3"},          // point
      {"Push", "direction=Up"},            // popup by name
      {"Iris", "close=on"},                // checkbox
      {"Linear Wipe", "border width=0.05"},  // slider
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + " " + c.param);
    ASSERT_EQ(Render(c.effect, "default.png", {"--mode", "cpu"}).exitCode, 0);
    ToolTest::RunResult changed = Render(c.effect, "changed.png", {"--mode", "cpu", "--param", c.param});
    ASSERT_EQ(changed.exitCode, 0) << changed.errorLine;
    EXPECT_GT(MaxDifference(Load("default.png"), Load("changed.png")), 0.1f);
  }
}

TEST_F(TransitionsProgram, PresetGivesItsValuesAndParamsOverrideIt) {
  ASSERT_EQ(Render("Linear Wipe", "preset.png", {"--mode", "cpu", "--preset", "top to bottom"}).exitCode, 0);
  ASSERT_EQ(Render("Linear Wipe", "param.png", {"--mode", "cpu", "--param", "angle=90"}).exitCode, 0);
  EXPECT_EQ(MaxDifference(Load("preset.png"), Load("param.png")), 0.0f);
  ASSERT_EQ(Render("Linear Wipe", "override.png",
                   {"--mode", "cpu", "--preset", "Top to Bottom", "--param", "angle=0"})
                .exitCode,
            0);
  ASSERT_EQ(Render("Linear Wipe", "plain.png", {"--mode", "cpu"}).exitCode, 0);
  EXPECT_EQ(MaxDifference(Load("override.png"), Load("plain.png")), 0.0f);
}

TEST_F(TransitionsProgram, SixteenBitPicturesStaySixteenBit) {
  ASSERT_EQ(Run({"render", "--effect", "0", "--from", "a.png", "--to", "b.png", "--out", "mid8.png", "--mode",
                 "cpu", "--quiet"})
                .exitCode,
            0);
  // 16-bit copies of the inputs, written by ffmpeg.
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  for (const std::string name : {"a", "b"}) {
    ASSERT_TRUE(ToolTest::ConvertTo16Bit(dir.File(name + ".png"), dir.File(name + "16.png")));
  }
  for (const char* mode : {"cpu", "gpu"}) {
    SCOPED_TRACE(mode);
    ToolTest::RunResult result = Run({"render", "--effect", "0", "--from", "a16.png", "--to", "b16.png", "--out",
                                      "mid16.png", "--mode", mode, "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.errorLine;
    Tools::Picture wide = Load("mid16.png");
    EXPECT_TRUE(wide.IsFloat());
    EXPECT_LE(MaxDifference(wide.Converted(false), Load("mid8.png")), 2.0f / 255);
  }
}

TEST_F(TransitionsProgram, FramesFollowThePatternAndFillTheContactSheet) {
  ToolTest::RunResult result =
      Render("Cross Dissolve", "f_%03d.png", {"--frames", "4", "--mode", "cpu", "--contact-sheet", "sheet.png"});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.png", "b.png", "f_000.png", "f_001.png", "f_002.png",
                                                    "f_003.png", "sheet.png"}));
  EXPECT_LE(MaxDifference(Load("f_000.png"), Load("a.png")), 2.0f / 255);
  EXPECT_LE(MaxDifference(Load("f_003.png"), Load("b.png")), 2.0f / 255);
  Tools::Picture sheet = Load("sheet.png");
  EXPECT_EQ(sheet.Width(), 2 * 48 + 3 * 4);  // two columns of two rows
  EXPECT_EQ(sheet.Height(), 2 * 32 + 3 * 4);
}

TEST_F(TransitionsProgram, ClipsHoldTheEndOfATheTransitionAndTheRestOfB) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("a.mp4"), "testsrc", 32, 24, 10, 1.5));
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("b.mp4"), "testsrc2", 32, 24, 10, 1.5));
  for (const char* mode : {"cpu", "gpu"}) {
    SCOPED_TRACE(mode);
    ToolTest::RunResult result = Run({"render", "--effect", "Echo Dissolve", "--from", "a.mp4", "--to", "b.mp4",
                                      "--out", "out.mp4", "--duration", "0.5", "--mode", mode,
                                      "--contact-sheet", "clip.png", "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.errorLine;
    EXPECT_EQ(ToolTest::CountFrames(dir.File("out.mp4")), 15 + 15 - 5);
    EXPECT_FALSE(Load("clip.png").Empty());
  }
}

// User errors: one line on standard error, a non-zero exit, and no output.
TEST_F(TransitionsProgram, ErrorsAreOneClearLineAndWriteNothing) {
  ASSERT_EQ(Run({"sample", "--out", "small.png", "--size", "8x8"}).exitCode, 0);
  ASSERT_EQ(Run({"sample", "--out", "c.png", "--size", "48x32"}).exitCode, 0);
  {
    FILE* bad = std::fopen(dir.File("bad.png").c_str(), "w");
    ASSERT_TRUE(bad);
    std::fputs("not a picture", bad);
    std::fclose(bad);
  }
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--effect", "No Such Effect"}, "unknown effect 'No Such Effect'"},
      {{"--effect", "999"}, "unknown effect id 999"},
      {{"--effect", "0", "--param", "bogus=1"}, "unknown parameter 'bogus'"},
      {{"--effect", "dip to color", "--param", "hold=5"}, "bad value '5' for parameter 'Hold'"},
      {{"--effect", "dip to color", "--param", "color=red"}, "expected a colour #RRGGBB"},
      {{"--effect", "iris", "--param", "center=1.5,0"}, "bad value '1.5,0' for parameter 'Center'"},
      {{"--effect", "iris", "--param", "shape=hexagon"}, "expected one of Circle"},
      {{"--effect", "iris", "--param", "close=maybe"}, "expected on or off"},
      {{"--effect", "iris", "--preset", "nothing"}, "unknown preset 'nothing'"},
      {{"--effect", "0", "--mode", "fast"}, "bad value 'fast' for --mode"},
      {{"--effect", "0", "--progress", "1.5"}, "bad value '1.5' for --progress"},
      {{"--effect", "0", "--frames", "3", "--out-pattern-check"}, "unknown option --out-pattern-check"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", "--from", "a.png", "--to", "b.png", "--out", "out.png"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolTest::RunResult result = Run(args);
    SCOPED_TRACE(c.message);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.errorLine.find(c.message), std::string::npos) << result.errorLine;
    EXPECT_EQ(result.errorLine.rfind("transitions: ", 0), 0u);
  }
  const std::vector<Case> inputCases = {
      {{"--from", "missing.png", "--to", "b.png", "--out", "out.png"}, "cannot read missing.png"},
      {{"--from", "bad.png", "--to", "b.png", "--out", "out.png"}, "cannot read bad.png: not a PNG file"},
      {{"--from", "small.png", "--to", "b.png", "--out", "out.png"}, "the inputs differ in size"},
      {{"--from", "a.png", "--to", "b.png", "--out", "f_%d_%d.png", "--frames", "2"}, "bad output pattern"},
      {{"--from", "a.png", "--to", "b.png", "--out", "f_%s.png", "--frames", "2"}, "bad output pattern"},
      {{"--from", "a.png", "--to", "b.png", "--out", "f.png", "--frames", "2"}, "bad output pattern"},
      {{"--from", "a.png", "--to", "b.png", "--out", "nofolder/out.png"}, "cannot write nofolder/out.png"},
      {{"--from", "a.png", "--to", "b.png", "--out", "out.jpg"}, "must be a .png file"},
  };
  for (const Case& c : inputCases) {
    std::vector<std::string> args = {"render", "--effect", "0", "--mode", "cpu"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolTest::RunResult result = Run(args);
    SCOPED_TRACE(c.message);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.errorLine.find(c.message), std::string::npos) << result.errorLine;
  }
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.png", "b.png", "bad.png", "c.png", "small.png"}));
}

// No output may be an input or another output, however its path is written;
// such a render, and one whose contact sheet cannot be written, is refused
// before anything is written.
TEST_F(TransitionsProgram, OutputsThatAreInputsOrEachOtherAreRefusedBeforeRendering) {
  ASSERT_EQ(symlink("b.png", dir.File("link.png").c_str()), 0);
  ASSERT_EQ(link(dir.File("a.png").c_str(), dir.File("hard.png").c_str()), 0);
  ASSERT_EQ(Run({"sample", "--out", "f_1.png", "--size", "48x32"}).exitCode, 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder.png")));
  const std::vector<std::string> files = dir.Files();
  const std::string a = Bytes("a.png"), b = Bytes("b.png");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<std::string> ab = {"--from", "a.png", "--to", "b.png"};
  const Case cases[] = {
      {{"--out", "a.png"}, "cannot write a.png: it is the same file as the input a.png"},
      {{"--out", "./b.png"}, "cannot write ./b.png: it is the same file as the input b.png"},
      {{"--out", "link.png"}, "cannot write link.png: it is the same file as the input b.png"},
      {{"--out", "hard.png"}, "cannot write hard.png: it is the same file as the input a.png"},
      {{"--out", "out.png", "--contact-sheet", "b.png"}, "cannot write b.png: it is the same file as the input b.png"},
      {{"--out", "out.png", "--contact-sheet", "./out.png"},
       "cannot write ./out.png: it is the same file as the output out.png"},
      {{"--out", "g_%d.png", "--frames", "3", "--contact-sheet", "g_2.png"},
       "cannot write g_2.png: it is the same file as the output g_2.png"},
      {{"--out", "g_%d.png", "--frames", "3", "--contact-sheet", "missing/sheet.png"},
       "cannot write missing/sheet.png: No such file or directory"},
      {{"--out", "folder.png"}, "cannot write folder.png: it is a folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", "--effect", "0", "--mode", "cpu", "--quiet"};
    args.insert(args.end(), ab.begin(), ab.end());
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolTest::RunResult result = Run(args);
    EXPECT_EQ(result.exitCode, 1) << c.error;
    EXPECT_EQ(result.errors, "transitions: " + c.error + "\n");
  }
  ToolTest::RunResult frameIsInput = Run({"render", "--effect", "0", "--mode", "cpu", "--quiet", "--from", "f_1.png",
                                          "--to", "b.png", "--out", "f_%d.png", "--frames", "3"});
  EXPECT_EQ(frameIsInput.errors, "transitions: cannot write f_1.png: it is the same file as the input f_1.png\n");
  EXPECT_EQ(dir.Files(), files);
  EXPECT_EQ(Bytes("a.png"), a);
  EXPECT_EQ(Bytes("b.png"), b);
}

// Under a limit on its address space the program meets a picture it has no
// memory for with one line: a claimed size that the file's data cannot hold
// is refused before any pixel memory is taken, and a real picture too large
// for the memory left ends the render cleanly.
TEST_F(TransitionsProgram, PicturesTooLargeForMemoryEndInOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  // 16384 x 8192 black pixels of one bit: 16 KB of data, 512 MB as 8-bit colour.
  ASSERT_TRUE(ToolTest::WriteBytes(dir.File("big.png"),
                                   ToolTest::CraftPng(16384, 8192, 1, 0, std::string(8192 * (1 + 2048), '\0'))));
  ASSERT_TRUE(ToolTest::WriteBytes(dir.File("claim.png"), ToolTest::CraftPng(8192, 8192, 8, 6, "tiny")));
  struct Case {
    const char* input;
    std::string error;
  };
  const Case cases[] = {
      {"big.png", "cannot read big.png: not enough memory for its 16384x8192 pixels"},
      {"claim.png", "cannot read claim.png: its 12 bytes of picture data cannot hold 8192x8192 pixels"},
  };
  for (const Case& c : cases) {
    ToolTest::RunResult result = Run({"render", "--effect", "0", "--mode", "cpu", "--from", c.input, "--to", c.input,
                                      "--out", "out.png", "--quiet"},
                                     {"prlimit", "--as=" + std::to_string(512 << 20), "--"});
    EXPECT_EQ(result.exitCode, 1) << c.input;
    EXPECT_EQ(result.errors, "transitions: " + c.error + "\n");
  }
}

// The messages users met that did not say what was wrong with which file:
// each is one line that names the file and the fault.
TEST_F(TransitionsProgram, MessagesAreOneLineNamingTheFileAndTheFault) {
  const std::string png = Bytes("b.png");
  ASSERT_TRUE(ToolTest::WriteBytes(dir.File("truncated.png"), png.substr(0, png.size() / 2)));
  ASSERT_TRUE(ToolTest::WriteBytes(dir.File("huge.png"), ToolTest::CraftPng(40000, 40000, 1, 0, "tiny")));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  std::vector<Case> cases = {
      {{"--from", "truncated.png", "--to", "b.png", "--out", "out.png"},
       "cannot read truncated.png: the file is truncated"},
      {{"--from", "a.png", "--to", "huge.png", "--out", "out.png"},
       "cannot read huge.png: its 40000x40000 pixels are more than the largest picture taken (32768 on a side, "
       "134217728 in all)"},
      {{"--from", "a\nb.png", "--to", "b.png", "--out", "out.png"}, "cannot read a\\nb.png: No such file or directory"},
      {{"--from", "a.png", "--to", "b.png", "--out", "out.png", "--param", "hold=0.5\n0.6"},
       "bad value '0.5\\n0.6' for parameter 'Hold': expected a number from 0 to 0.8"},
  };
  if (ToolTest::HaveFfmpeg()) {
    ASSERT_TRUE(ToolTest::MakeClip(dir.File("a.mp4"), "testsrc", 32, 24, 10, 1));
    // A clip cut short after its header and the start of its first cluster: its
    // stream is described, but none of its frames is there.
    ASSERT_TRUE(ToolTest::MakeClip(dir.File("whole.mkv"), "testsrc", 32, 24, 10, 1));
    const std::string mkv = Bytes("whole.mkv");
    ASSERT_TRUE(ToolTest::WriteBytes(dir.File("cut.mkv"), mkv.substr(0, mkv.find("\x1F\x43\xB6\x75") + 8)));
    std::filesystem::remove(dir.File("whole.mkv"));
    cases.push_back({{"--from", "a.mp4", "--to", "a.mp4", "--out", "out.xyz", "--duration", "0.3"},
                     "cannot write out.xyz: ffmpeg knows no video format for the extension .xyz"});
    cases.push_back({{"--from", "cut.mkv", "--to", "a.mp4", "--out", "out.mp4", "--duration", "0.3"},
                     "cannot read cut.mkv: none of its frames can be decoded"});
    cases.push_back({{"--from", "a.mp4", "--to", "cut.mkv", "--out", "out.mp4", "--duration", "0.3"},
                     "cannot read cut.mkv: none of its frames can be decoded"});
  }
  const std::vector<std::string> files = dir.Files();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", "--effect", "dip to color", "--mode", "cpu", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolTest::RunResult result = Run(args);
    EXPECT_EQ(result.exitCode, 1) << c.line;
    EXPECT_EQ(result.errors, "transitions: " + c.line + "\n");
  }
  EXPECT_EQ(dir.Files(), files);
}

// Ctrl-C reaches the whole process group. Here the program ignores it, as a
// program started in the background does, while the ffmpeg programs it runs
// end on it: the program says so in one line and leaves nothing behind. The
// group is a session of its own, interrupted once the output's temporary
// file shows that the encoder runs.
TEST_F(TransitionsProgram, AClipWhoseFfmpegIsInterruptedSaysSo) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("a.mp4"), "testsrc", 320, 240, 25, 10));
  const std::vector<std::string> files = dir.Files();
  const std::string interruptOnceEncoding =
      "trap '' INT; \"$0\" \"$@\" & pid=$!; "
      "while kill -0 $pid 2>/dev/null && ! ls -a | grep -q '^[.]out[.]mp4[.]partial-'; do sleep 0.05; done; "
      "kill -INT 0; wait $pid";
  ToolTest::RunResult result = Run({"render", "--effect", "0", "--mode", "cpu", "--from", "a.mp4", "--to", "a.mp4",
                                    "--out", "out.mp4", "--duration", "2", "--quiet"},
                                   {"setsid", "--wait", "sh", "-c", interruptOnceEncoding});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.errors, testing::AnyOf("transitions: cannot read a.mp4: the decoder was interrupted\n",
                                            "transitions: cannot write out.mp4: the encoder was interrupted\n"));
  EXPECT_EQ(dir.Files(), files);
}

// A render ended by SIGTERM (here from `timeout` after one second) leaves no
// output and no temporary file behind.
TEST_F(TransitionsProgram, InterruptedClipLeavesNothingBehind) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("a.mp4"), "testsrc", 320, 240, 25, 12));
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("b.mp4"), "testsrc2", 320, 240, 25, 12));
  ToolTest::RunResult result = Run({"render", "--effect", "0", "--mode", "cpu", "--from", "a.mp4", "--to", "b.mp4",
                                    "--out", "out.mp4", "--duration", "2", "--quiet"},
                                   {"timeout", "-s", "TERM", "1"});
  const std::vector<std::string> inputs = {"a.mp4", "a.png", "b.mp4", "b.png"};
  if (result.exitCode == 0) {
    std::vector<std::string> finished = inputs;
    finished.insert(finished.begin() + 2, "out.mp4");
    EXPECT_EQ(dir.Files(), finished);  // it finished in time: the output is whole
  } else {
    EXPECT_EQ(result.exitCode, 124);  // ended by timeout
    EXPECT_EQ(dir.Files(), inputs);
  }
}

TEST_F(TransitionsProgram, ClipErrorsAreClear) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("a.mp4"), "testsrc", 32, 24, 10, 1));
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("small.mp4"), "testsrc", 16, 16, 10, 1));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--from", "a.mp4", "--to", "small.mp4"}, "the inputs differ in size"},
      {{"--from", "a.mp4", "--to", "a.png"}, "both be PNG pictures or both clips"},
      {{"--from", "a.mp4", "--to", "a.mp4", "--duration", "5"}, "a.mp4 is shorter than the transition"},
      {{"--from", "a.mp4", "--to", "a.mp4", "--frames", "3"}, "--frames and --progress apply to pictures"},
      {{"--from", "small.mp4", "--to", "a.mp4", "--out", "./a.mp4"},
       "cannot write ./a.mp4: it is the same file as the input a.mp4"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", "--effect", "0", "--mode", "cpu", "--out", "out.mp4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolTest::RunResult result = Run(args);
    SCOPED_TRACE(c.message);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.errorLine.find(c.message), std::string::npos) << result.errorLine;
  }
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.mp4", "a.png", "b.png", "small.mp4"}));
}

}  // namespace
