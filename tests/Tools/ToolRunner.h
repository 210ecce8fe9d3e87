// Runs the real `transitions` program for the tests, in a scratch folder of
// its own, and keeps what it printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Picture.h"
#include "tests/Support/ScratchFolder.h"

namespace ToolTest {

struct RunResult {
  int exitCode = -1;      // 128 + the signal number when a signal ended it
  std::string output;     // standard output
  std::string errors;     // the whole error output
  std::string errorLine;  // its last line that is not empty
};

// A fresh folder under this folder's build directory, removed with its files
// when the object goes.
class ScratchDir : public TestSupport::ScratchFolder {
 public:
  ScratchDir() : ScratchFolder("scratch", CORVANE_TEST_BINARY_DIR) {}
};

// Runs the program with `args` in `folder`, under the command `prefix` when
// one is given (such as {"timeout", "1"}).
RunResult RunTransitions(const std::vector<std::string>& args, const std::string& folder,
                         const std::vector<std::string>& prefix = {});

// Whether ffmpeg and ffprobe can be run.
bool HaveFfmpeg();
// Makes a short clip with ffmpeg's test source `source` ("testsrc", "testsrc2").
bool MakeClip(const std::string& path, const std::string& source, int width, int height, int fps, double seconds);
// Writes a 16-bit RGBA copy of the PNG `from` with ffmpeg.
bool ConvertTo16Bit(const std::string& from, const std::string& to);
// Frames of a clip, counted by decoding it.
int CountFrames(const std::string& path);

// The bytes of a PNG file made chunk by chunk, for files no encoder writes:
// the signature, a header for `width` x `height` pixels of `colorType` at
// `depth` bits, one IDAT chunk holding `data` compressed with zlib (as it is
// when `compress` is false), and the end chunk.
std::string CraftPng(uint32_t width, uint32_t height, int depth, int colorType, const std::string& data,
                     bool compress = true);
// Writes `bytes` to `path`.
bool WriteBytes(const std::string& path, const std::string& bytes);

// Reads a PNG; an empty picture when it cannot.
Tools::Picture LoadPng(const std::string& path);
// Largest difference of one channel between two pictures (0..1); 1 for different sizes.
float MaxDifference(const Tools::Picture& a, const Tools::Picture& b);

}  // namespace ToolTest
