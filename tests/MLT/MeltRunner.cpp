#include "tests/MLT/MeltRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>

#include "Platform/Subprocess.h"
#include "Tools/PngIO.h"

extern char** environ;

namespace MeltTest {

namespace {

std::string FrameName(const std::string& prefix, const char* suffix) { return prefix + suffix; }

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// How long melt may take at most, and how long it may sit with its main
// thread alone and asleep before it counts as stuck.
constexpr auto kMeltTimeLimit = std::chrono::seconds(90);
constexpr auto kStuckAfter = std::chrono::seconds(3);
constexpr int kMeltAttempts = 3;

pid_t SpawnLogged(std::vector<std::string> argv, const std::string& logPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args = CStrings(argv);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Whether the process has a single thread, asleep in (clock_)nanosleep: melt
// waiting for a consumer that is gone.
bool WaitsAlone(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  const auto threads = std::distance(std::filesystem::directory_iterator(proc + "/task", error),
                                     std::filesystem::directory_iterator());
  if (error || threads != 1) return false;
  std::ifstream syscall(proc + "/syscall");
  long number = -1;
  syscall >> number;
  return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

// Waits for the process; its exit status, -1 when it did not exit normally,
// or nothing when it was stuck or too slow and has been killed.
std::optional<int> Wait(pid_t pid) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto aloneSince = Clock::time_point::max();
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto now = Clock::now();
    if (!WaitsAlone(pid)) aloneSince = Clock::time_point::max();
    else if (aloneSince == Clock::time_point::max()) aloneSince = now;
    if (now - start > kMeltTimeLimit || (aloneSince != Clock::time_point::max() && now - aloneSince > kStuckAfter)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = std::string(CORVANE_TEST_BINARY_DIR) + "/melt-XXXXXX";
  if (mkdtemp(pattern.data())) m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (Ok()) std::filesystem::remove_all(m_path, ignored);
}

MeltResult RunMelt(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& output) {
  // `env` sets the variables without a shell; a sanitized module needs its
  // runtime loaded into melt first.
  std::vector<std::string> argv = {"env", "MLT_REPOSITORY=" MLT_MODULE_FOLDER, "MLT_DATA=" MLT_DATA_FOLDER};
  if (std::string(MELT_PRELOAD).size() > 0) {
    argv.insert(argv.end(), {"LD_PRELOAD=" MELT_PRELOAD, "ASAN_OPTIONS=detect_leaks=0"});
  }
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(MELT_PROGRAM);
  argv.insert(argv.end(), args.begin(), args.end());
  char logPath[] = "/tmp/melt-log-XXXXXX";
  const int fd = mkstemp(logPath);
  if (fd < 0) return MeltResult();
  close(fd);
  MeltResult result;
  std::string retries;
  for (int attempt = 1; attempt <= kMeltAttempts; ++attempt) {
    const pid_t pid = SpawnLogged(argv, logPath);
    const std::optional<int> status = pid > 0 ? Wait(pid) : std::optional<int>(-1);
    result.exitCode = status.value_or(-1);
    result.log = retries + ReadFile(logPath);
    const bool started = status.has_value() && (output.empty() || result.exitCode != 0 || access(output.c_str(), F_OK) == 0);
    if (started) break;
    retries += "(melt started without rendering, attempt " + std::to_string(attempt) + "; started again)\n";
  }
  unlink(logPath);
  return result;
}

bool WriteProfile(const std::string& path) {
  std::ofstream profile(path);
  profile << "description=Corvane MLT tests, 160x90 at 5 fps\n"
             "frame_rate_num=5\nframe_rate_den=1\nwidth=160\nheight=90\nprogressive=1\n"
             "sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=16\ndisplay_aspect_den=9\n"
             "colorspace=709\n";
  return static_cast<bool>(profile);
}

bool MakeClip(const std::string& prefix, const std::string& source, int frames, const std::string& size) {
  const std::string clip = prefix + ".mkv";
  const std::string spec = source + "=size=" + size + ":rate=5";
  return Platform::RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", spec, "-frames:v",
                               std::to_string(frames), "-c:v", "ffv1", "-pix_fmt", "bgr0", "-y", "file:" + clip}) &&
         Platform::RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + clip, "-pix_fmt", "rgba", "-y",
                               "file:" + FrameName(prefix, "_%02d.png")});
}

std::string FramePath(const std::string& prefix, int index) {
  char number[32];
  std::snprintf(number, sizeof number, "_%02d.png", index + 1);
  return FrameName(prefix, number);
}

bool RenderReference(const std::string& effect, const std::string& from, const std::string& to, double progress,
                     const std::string& out, const std::vector<std::string>& extra) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", progress);
  std::vector<std::string> argv = {TRANSITIONS_PROGRAM, "render", "--effect", effect, "--mode", "cpu", "--from",
                                   from, "--to", to, "--progress", text, "--out", out, "--quiet"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  Platform::SubprocessOptions options;
  options.captureOutput = true;
  std::string ignored;
  return Platform::RunProcess(argv, options, &ignored) == 0;
}

std::string RunTransitions(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {TRANSITIONS_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  Platform::SubprocessOptions options;
  options.captureOutput = true;
  std::string output;
  return Platform::RunProcess(argv, options, &output) == 0 ? output : std::string();
}

Tools::Picture LoadPicture(const std::string& path) {
  Tools::Picture picture;
  if (!Tools::ReadPng(path, picture).ok() || picture.IsFloat()) return Tools::Picture();
  return picture;
}

double Psnr(const Tools::Picture& a, const Tools::Picture& b) {
  if (a.Empty() || !a.SameSize(b) || a.IsFloat() != b.IsFloat()) return 0;
  double squares = 0;
  for (size_t i = 0; i < a.ByteSize(); ++i) {
    const double difference = static_cast<double>(a.Data()[i]) - b.Data()[i];
    squares += difference * difference;
  }
  if (squares == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.ByteSize()) / squares);
}

}  // namespace MeltTest
