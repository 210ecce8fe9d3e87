// The transitions program rendering out of process: the " [OOP]" family of
// the plug-in manager starts a Tarrow server, which renders on its GPU; the
// result matches the GPU render in process, for pictures and for a clip whose
// effect asks the host for frames at other times.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/Client/ClientTestSupport.h"
#include "tests/Tools/ToolRunner.h"

using namespace std::chrono_literals;

namespace {

using ToolTest::LoadPng;
using ToolTest::MaxDifference;

// Whether a server program's client process ("-PROCESSID") has ended.
bool ClientIsGone(pid_t server) {
  const std::vector<std::string> args = ClientTest::CommandLine(server);
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-PROCESSID") return kill(static_cast<pid_t>(std::stol(args[i + 1])), 0) != 0 && errno == ESRCH;
  }
  return false;
}

bool NoServerOutlivesItsClient() {
  for (pid_t server : ClientTest::TarrowProcesses(0)) {
    if (ClientIsGone(server)) return false;
  }
  return true;
}

class TransitionsOutOfProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_EQ(Run({"sample", "--out", "a.png", "--size", "48x32"}).exitCode, 0);
    ASSERT_EQ(Run({"sample", "--out", "b.png", "--size", "48x32", "--pattern", "rings"}).exitCode, 0);
  }
  // The program's servers end by themselves once they see it gone; the next
  // test that starts servers expects their ports free again.
  void TearDown() override { EXPECT_TRUE(ClientTest::WaitUntil(NoServerOutlivesItsClient, 20s)); }
  ToolTest::RunResult Run(const std::vector<std::string>& args) { return ToolTest::RunTransitions(args, dir.Path()); }

  ToolTest::ScratchDir dir;
};

TEST_F(TransitionsOutOfProcess, PicturesMatchTheGpuRenderInProcess) {
  for (const char* mode : {"oop", "gpu"}) {
    ToolTest::RunResult result = Run({"render", "--effect", "Clock Wipe", "--from", "a.png", "--to", "b.png",
                                      "--out", std::string(mode) + ".png", "--mode", mode, "--param",
                                      "center=0.3,0.6", "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  }
  EXPECT_LE(MaxDifference(LoadPng(dir.File("oop.png")), LoadPng(dir.File("gpu.png"))), 1.0f / 255);
}

TEST_F(TransitionsOutOfProcess, IsTheDefaultModeAndRendersSequences) {
  ToolTest::RunResult result = Run({"render", "--effect", "Iris", "--from", "a.png", "--to", "b.png", "--out",
                                    "f%d.png", "--frames", "3", "--preset", "Star", "--contact-sheet", "s.png"});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.png", "b.png", "f0.png", "f1.png", "f2.png", "s.png"}));
}

TEST_F(TransitionsOutOfProcess, ClipWithFramesAtOtherTimes) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("a.mp4"), "testsrc", 32, 24, 10, 1));
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("b.mp4"), "testsrc2", 32, 24, 10, 1));
  for (const char* mode : {"oop", "gpu"}) {
    ToolTest::RunResult result = Run({"render", "--effect", "Echo Dissolve", "--from", "a.mp4", "--to", "b.mp4",
                                      "--out", std::string(mode) + ".mp4", "--duration", "0.4", "--mode", mode,
                                      "--contact-sheet", std::string(mode) + ".png", "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  }
  EXPECT_EQ(ToolTest::CountFrames(dir.File("oop.mp4")), 10 + 10 - 4);
  EXPECT_LE(MaxDifference(LoadPng(dir.File("oop.png")), LoadPng(dir.File("gpu.png"))), 1.0f / 255);
}

}  // namespace
