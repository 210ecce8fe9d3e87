// The transitions program rendering out of process: the " [OOP]" family of
// the plug-in manager starts a Tarrow server, which renders on its GPU; the
// result matches the GPU render in process, for pictures and for a clip whose
// effect asks the host for frames at other times.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/Client/ClientTestSupport.h"
#include "tests/Tools/ToolRunner.h"

using namespace std::chrono_literals;

namespace {

using ToolTest::LoadPng;
using ToolTest::MaxDifference;

// The parent of a process, from /proc/<pid>/stat; 0 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 > text.size()) return 0;
  return static_cast<pid_t>(std::strtol(text.c_str() + close + 4, nullptr, 10));  // after ") S "
}

// The servers that runs of the program started and that are still running.
// The test process is the subreaper of its descendants, so the servers, which
// the program launches detached, become its children; servers that other
// test programs start are never counted.
std::vector<pid_t> ServersOfOurRuns() {
  std::vector<pid_t> ours;
  for (pid_t server : ClientTest::TarrowProcesses(0)) {
    if (ParentOf(server) == getpid()) ours.push_back(server);
  }
  return ours;
}

// Reaps the ended servers that became this process's children.
void ReapEndedServers() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

class TransitionsOutOfProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_EQ(Run({"sample", "--out", "a.png", "--size", "48x32"}).exitCode, 0);
    ASSERT_EQ(Run({"sample", "--out", "b.png", "--size", "48x32", "--pattern", "rings"}).exitCode, 0);
  }
  void TearDown() override {
    // Servers left by a failed check are stopped: the next test that starts
    // servers expects their ports free again.
    for (pid_t server : ServersOfOurRuns()) kill(server, SIGKILL);
    ClientTest::WaitUntil([] { return ServersOfOurRuns().empty(); }, 5s);
    ReapEndedServers();
  }
  // Runs the program. When it has exited its servers are told to shut down:
  // none may stay until its watcher finds the program gone (seconds later).
  ToolTest::RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    ToolTest::RunResult result = ToolTest::RunTransitions(args, dir.Path(), prefix);
    EXPECT_TRUE(ClientTest::WaitUntil([] { return ServersOfOurRuns().empty(); }, 2s))
        << "a server outlived the program";
    ReapEndedServers();
    return result;
  }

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

// The server refuses the probe effect "CPU only" of the render tests' root (it
// has no GPU render): the frames are made in process, and the server's reason
// is printed once.
TEST_F(TransitionsOutOfProcess, AServersRefusalIsPrintedAndTheFramesAreRenderedInProcess) {
  ToolTest::RunResult result =
      Run({"render", "--family", "RenderProbe", "--effect", "CPU only", "--from", "a.png", "--to", "b.png", "--out",
           "c%d.png", "--frames", "2", "--mode", "oop"},
          {"CORVANE_ROOT=" CORVANE_RENDER_TEST_ROOT});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_EQ(result.errorLine,
            "transitions: CPU only was rendered in process because the out-of-process render failed: the render "
            "server refused: effect 0 \"CPU only\" of family \"RenderProbe\" does not render on the GPU");
  EXPECT_EQ(result.output, "wrote 2 frames c0.png .. c1.png\n");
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
