// The transitions program rendering out of process: the " [OOP]" family of
// the plug-in manager starts a Tarrow server, which renders on its GPU; the
// result matches the GPU render in process, for pictures and for a clip whose
// effect asks the host for frames at other times.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Common/SharedMemory.h"
#include "Tools/ModeChoice.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Support/ChildProcess.h"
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

// The running children of `parent` whose command line has the argument `arg`.
std::vector<pid_t> ChildrenWithArgument(pid_t parent, const std::string& arg) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (ParentOf(pid) != parent) continue;
    const std::vector<std::string> args = ClientTest::CommandLine(pid);
    if (std::find(args.begin(), args.end(), arg) != args.end()) found.push_back(pid);
  }
  return found;
}

// The segments made since `before`, but for the frame segments of servers
// (their own, which each removes when it finds its client gone).
std::set<std::string> ClientSegmentsSince(const std::set<std::string>& before) {
  std::set<std::string> made = ClientTest::NewNames(before, ClientTest::SharedMemoryNames());
  for (int port = 40070; port < 40270; ++port) {
    made.erase(CSharedMemory::SystemName(
        "TarrowRpcServerImpl_GetFrame_{626DA432-A867-49A5-ADA0-8F95A82FCB32}_" + std::to_string(port)));
  }
  return made;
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

TEST_F(TransitionsOutOfProcess, RendersSequences) {
  ToolTest::RunResult result = Run({"render", "--effect", "Iris", "--from", "a.png", "--to", "b.png", "--out",
                                    "f%d.png", "--frames", "3", "--preset", "Star", "--contact-sheet", "s.png",
                                    "--mode", "oop"});
  ASSERT_EQ(result.exitCode, 0) << result.errorLine;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a.png", "b.png", "f0.png", "f1.png", "f2.png", "s.png"}));
}

// Without --mode the program picks the mode for this machine's OpenGL
// renderer, says which with --verbose, and renders exactly as that mode given
// by name does.
TEST_F(TransitionsOutOfProcess, AutoIsTheDefaultAndSaysWhatItChose) {
  ToolTest::RunResult chosen = Run({"render", "--effect", "Clock Wipe", "--from", "a.png", "--to", "b.png",
                                    "--out", "auto.png", "--verbose", "--quiet"});
  ASSERT_EQ(chosen.exitCode, 0) << chosen.errorLine;
  const std::string prefix = "the OpenGL renderer \"";
  const size_t start = chosen.output.find(prefix);
  const size_t end = chosen.output.find("\" is a ", start);
  ASSERT_NE(end, std::string::npos) << chosen.output;
  const std::string renderer = chosen.output.substr(start + prefix.size(), end - start - prefix.size());
  const Tools::ModeChoice expected = Tools::ChooseMode(renderer);
  EXPECT_EQ(chosen.output.rfind(std::string("mode auto: ") + Tools::ModeName(expected.mode) + ", because " +
                                    expected.reason + "\n",
                                0),
            0u)
      << chosen.output;

  ToolTest::RunResult named = Run({"render", "--effect", "Clock Wipe", "--from", "a.png", "--to", "b.png", "--out",
                                   "named.png", "--mode", Tools::ModeName(expected.mode), "--quiet"});
  ASSERT_EQ(named.exitCode, 0) << named.errorLine;
  EXPECT_EQ(MaxDifference(LoadPng(dir.File("auto.png")), LoadPng(dir.File("named.png"))), 0.0f);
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

// A signal that ends the program while it renders a clip out of process, or
// as its encoder starts: the program removes its segments and its temporary
// output before it ends (the encoder is stopped first, as it would create or
// finish the output when its input ends), and its servers end soon after.
TEST_F(TransitionsOutOfProcess, ASignalLeavesNoSegmentAndNoTemporaryOutput) {
  if (!ToolTest::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // Clips large enough that the render lasts well past the test's 50 ms polls,
  // however fast the renderer gets.
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("a.mp4"), "testsrc", 320, 240, 30, 4));
  ASSERT_TRUE(ToolTest::MakeClip(dir.File("b.mp4"), "testsrc2", 320, 240, 30, 4));
  const std::vector<std::string> inputs = dir.Files();
  struct Interruption {
    const char* name;
    int signal;
    bool asTheEncoderStarts;
  };
  for (const Interruption& c : {Interruption{"SIGINT mid-render", SIGINT, false},
                                Interruption{"SIGTERM mid-render", SIGTERM, false},
                                Interruption{"SIGHUP mid-render", SIGHUP, false},
                                Interruption{"SIGTERM as the encoder starts", SIGTERM, true}}) {
    SCOPED_TRACE(c.name);
    const std::set<std::string> before = ClientTest::SharedMemoryNames();
    TestSupport::ChildProcess program(
        "env", {"-C", dir.Path().string(), TRANSITIONS_PROGRAM, "render", "--effect", "Echo Dissolve", "--from",
                "a.mp4", "--to", "b.mp4", "--out", "out.mp4", "--duration", "3", "--mode", "oop", "--quiet"});
    ASSERT_TRUE(program.started());
    const pid_t pid = program.pid();
    if (c.asTheEncoderStarts) {
      // The encoder is the ffmpeg that reads its frames from standard input.
      ASSERT_TRUE(ClientTest::WaitUntil([pid] { return !ChildrenWithArgument(pid, "pipe:0").empty(); }, 30s));
    } else {
      // Mid-render: the renderer's three segments exist and the encoder runs
      // (a server that answers quickly can make the segments before the
      // encoder has started).
      ASSERT_TRUE(ClientTest::WaitUntil(
          [&before, pid] {
            return ClientSegmentsSince(before).size() >= 3 && !ChildrenWithArgument(pid, "pipe:0").empty();
          },
          30s));
    }
    const std::vector<pid_t> encoders = ChildrenWithArgument(pid, "pipe:0");
    ASSERT_EQ(encoders.size(), 1u);
    kill(pid, c.signal);
    program.WaitForExit(20s);
    ASSERT_FALSE(program.running());
    // The program stopped and reaped its encoder: it did not outlive the
    // program as a child of this process (the subreaper).
    int status = 0;
    const pid_t reaped = waitpid(encoders[0], &status, 0);
    EXPECT_TRUE(reaped < 0 || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        << "the encoder outlived the program and ended by itself";
    EXPECT_TRUE(ClientSegmentsSince(before).empty());
    EXPECT_EQ(dir.Files(), inputs);
    EXPECT_TRUE(ClientTest::WaitUntil([] { return ServersOfOurRuns().empty(); }, 15s));
    ReapEndedServers();
    EXPECT_TRUE(ClientTest::NewNames(before, ClientTest::SharedMemoryNames()).empty());
    // Nothing the program started writes the output afterwards.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(dir.Files(), inputs);
  }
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
