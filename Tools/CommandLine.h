// CommandLine: the commands and options of the `transitions` program, parsed
// into Options. Parsing checks the form of every option (numbers, sizes,
// modes, which options go together); whether an effect, parameter or file
// exists is checked later by the command that uses it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tools/Status.h"

namespace Tools {

enum class Command { kHelp, kList, kInfo, kRender, kBench, kSample, kGallery };

// How a render reaches the effect: out of process through the plug-in
// manager's " [OOP]" family, on the GPU in this process, or on the CPU; auto
// picks one of them for the machine's OpenGL renderer (Tools/ModeChoice).
enum class RenderMode { kOop, kGpu, kCpu, kAuto };

const char* ModeName(RenderMode mode);

struct Options {
  Command command = Command::kHelp;
  std::string family = "Transitions";

  // info, render: the effect by name or id; bench: any number of them.
  std::vector<std::string> effects;

  // list: also what became of each effect-library bundle, and why one was
  // refused; render, bench: which mode auto chose and why
  bool verbose = false;

  // render
  std::string from;
  std::string to;
  std::string out;
  std::string contactSheet;
  std::optional<int> frames;       // progress 0..1 over this many frames
  std::optional<double> progress;  // one frame at this progress
  std::optional<double> duration;  // seconds of the transition in a clip
  double fps = 30.0;               // frame rate of pictures rendered as a sequence
  std::vector<std::string> params;  // NAME=VALUE, in the order given
  std::string preset;
  RenderMode mode = RenderMode::kAuto;
  bool quiet = false;  // no progress bar

  // sample: which synthetic picture ("bars" or "rings"), written to `out`
  std::string pattern = "bars";

  // bench (the size also for sample and gallery; the gallery has a smaller
  // one of its own unless --size is given)
  std::vector<RenderMode> modes = {RenderMode::kCpu, RenderMode::kGpu, RenderMode::kOop, RenderMode::kAuto};
  int width = 1920;
  int height = 1080;
  bool sizeGiven = false;
  int benchFrames = 30;
};

// Parses argv[1..argc). On error `options` is left in an unspecified state.
Status ParseCommandLine(int argc, const char* const* argv, Options& options);

// The text printed by `transitions help`.
std::string UsageText();

}  // namespace Tools
