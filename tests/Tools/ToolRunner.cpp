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
#include <fstream>

#include <zlib.h>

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

namespace {

void AppendBigEndian32(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(std::string& bytes, const char* type, const std::string& data) {
  AppendBigEndian32(bytes, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  bytes += body;
  AppendBigEndian32(bytes, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                       static_cast<uInt>(body.size()))));
}

}  // namespace

std::string CraftPng(uint32_t width, uint32_t height, int depth, int colorType, const std::string& data,
                     bool compress) {
  std::string header;
  AppendBigEndian32(header, width);
  AppendBigEndian32(header, height);
  header += {static_cast<char>(depth), static_cast<char>(colorType), 0, 0, 0};
  std::string compressed = data;
  if (compress) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    compressed.resize(size);
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    compressed.resize(size);
  }
  std::string bytes = "\x89PNG\r\n\x1a\n";
  AppendChunk(bytes, "IHDR", header);
  AppendChunk(bytes, "IDAT", compressed);
  AppendChunk(bytes, "IEND", "");
  return bytes;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file << bytes << std::flush);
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
