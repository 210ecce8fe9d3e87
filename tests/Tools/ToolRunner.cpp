#include "tests/Tools/ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Platform/Subprocess.h"
#include "Tools/ClipIO.h"
#include "Tools/PngIO.h"

namespace ToolTest {

namespace {

// The last line of `text` that is not empty, without its line end.
std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
}

// Reads `fd` to its end.
std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
    if (n > 0) text.append(chunk, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  return text;
}

}  // namespace

RunResult RunTransitions(const std::vector<std::string>& args, const std::string& folder,
                         const std::vector<std::string>& prefix) {
  // The program runs in `folder`: env -C changes the directory without a shell.
  std::vector<std::string> argv = {"env", "-C", folder};
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  argv.push_back(TRANSITIONS_PROGRAM);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  // Standard output through a pipe, the error output into an in-memory file.
  RunResult result;
  int output[2];
  const int errors = memfd_create("transitions-errors", MFD_CLOEXEC);
  if (errors < 0 || pipe2(output, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors, 2);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (started) {
    result.output = ReadAll(output[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    lseek(errors, 0, SEEK_SET);
    result.errors = ReadAll(errors);
    result.errorLine = LastLine(result.errors);
  }
  close(output[0]);
  close(errors);
  return result;
}

bool HaveFfmpeg() { return Tools::HaveFfmpeg(); }

bool MakeClip(const std::string& path, const std::string& source, int width, int height, int fps, double seconds) {
  const std::string spec = source + "=size=" + std::to_string(width) + "x" + std::to_string(height) +
                           ":rate=" + std::to_string(fps) + ":duration=" + std::to_string(seconds);
  return Platform::RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", spec, "-pix_fmt",
                               "yuv420p", "-y", "file:" + path});
}

bool ConvertTo16Bit(const std::string& from, const std::string& to) {
  return Platform::RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", "file:" + from, "-pix_fmt", "rgba64be",
                               "-y", "file:" + to});
}

int CountFrames(const std::string& path) {
  Platform::SubprocessOptions options;
  options.captureOutput = true;
  options.discardErrors = true;
  std::string output;
  auto status = Platform::RunProcess({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                      "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", "file:" + path},
                                     options, &output);
  return status == 0 ? std::atoi(output.c_str()) : -1;
}

Tools::Picture LoadPng(const std::string& path) {
  Tools::Picture picture;
  if (!Tools::ReadPng(path, picture).ok()) return Tools::Picture();
  return picture;
}

float MaxDifference(const Tools::Picture& a, const Tools::Picture& b) {
  if (!a.SameSize(b) || a.Empty()) return 1.0f;
  float worst = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(a.Channel(x, y, c) - b.Channel(x, y, c)));
    }
  }
  return worst;
}

}  // namespace ToolTest
