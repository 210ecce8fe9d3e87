// The real melt program and the transitions program run for the MLT tests:
// a scratch folder with a small profile and two generated clips (A, then B),
// melt runs that put a corvane.* transition between them, and reference
// renders of the same frames by `transitions render --mode cpu`.
//
// The clips are 160x90 at 5 frames a second, lossless RGB: A has 15 frames
// (3 s), B 10 (2 s). A melt run mixes the last 5 frames of A (1 s) with the
// first 5 of B, so its 20 output frames are A 0..9, then the transition (A
// 10..14 with B 0..4), then B 5..9. melt finds the module and its metadata
// in the build tree (MLT_REPOSITORY and MLT_DATA are set for it) and the
// plug-in manager through CORVANE_ROOT, which CTest sets.
#pragma once

#include <string>
#include <vector>

#include "Tools/Picture.h"

namespace MeltTest {

constexpr int kAFrames = 15;
constexpr int kBFrames = 10;
constexpr int kMixFrames = 5;
constexpr int kFirstMixFrame = kAFrames - kMixFrames;
constexpr int kOutputFrames = kAFrames + kBFrames - kMixFrames;

struct MeltResult {
  int exitCode = -1;
  std::string log;  // everything melt wrote, output and errors
};

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  bool Ok() const { return !m_path.empty(); }

 private:
  std::string m_path;
};

// Runs melt with `args`, with the environment entries `env` ("NAME=value")
// added to the test's own. When `output` is given, a run that ends without
// writing that file counts as a failed start.
//
// melt 7.12 can start its avformat consumer so that the consumer ends before
// it has taken a frame; melt then ends having written nothing or, when the
// consumer ended before melt marked it running, waits for it for ever with
// no other thread left. Such a start is tried again, twice at most; the log
// says so.
MeltResult RunMelt(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   const std::string& output = std::string());

// Writes the profile of the clips into `path`.
bool WriteProfile(const std::string& path);
// Makes the clip `<prefix>.mkv` from ffmpeg's test source `source`, with its
// frames as `<prefix>_01.png`, `<prefix>_02.png` ...
bool MakeClip(const std::string& prefix, const std::string& source, int frames, const std::string& size = "160x90");
// Frame `index` (0-based) of the frames written as `<prefix>_01.png` ...
std::string FramePath(const std::string& prefix, int index);

// Runs `transitions render --mode cpu` of `effect` from picture `from` to
// picture `to` at `progress` into `out`, with extra arguments.
bool RenderReference(const std::string& effect, const std::string& from, const std::string& to, double progress,
                     const std::string& out, const std::vector<std::string>& extra);

// Runs the transitions program with `args`; its output, or empty on failure.
std::string RunTransitions(const std::vector<std::string>& args);

// A PNG picture, 8-bit; empty when it cannot be read.
Tools::Picture LoadPicture(const std::string& path);
// Peak signal-to-noise ratio of two 8-bit pictures over every channel, in
// dB; infinite when they are equal, 0 when they differ in size.
double Psnr(const Tools::Picture& a, const Tools::Picture& b);

}  // namespace MeltTest
