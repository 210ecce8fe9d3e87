#include "tests/Tools/ToolRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Platform/PipedProcess.h"
#include "Platform/Subprocess.h"
#include "Tools/ClipIO.h"
#include "Tools/PngIO.h"

namespace ToolTest {

RunResult RunTransitions(const std::vector<std::string>& args, const std::string& folder,
                         const std::vector<std::string>& prefix) {
  // The program runs in `folder`: env -C changes the directory without a shell.
  std::vector<std::string> argv = {"env", "-C", folder};
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  argv.push_back(TRANSITIONS_PROGRAM);
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result;
  auto program = Platform::PipedProcess::Start(argv, Platform::PipedProcess::Pipe::kReadOutput);
  if (!program) return result;
  char chunk[4096];
  for (size_t n; (n = program->Read(chunk, sizeof chunk)) > 0;) result.output.append(chunk, n);
  result.exitCode = program->Finish().value_or(-1);
  result.errorLine = program->LastErrorLine();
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
