// The commands of the fxhost program: list the classes of an FxPlug
// bundle, show a class's parameters as an emulated editor holds them,
// apply, save or load presets, click the custom views' buttons, and draw
// the custom views. Each command composes its whole output before anything
// is printed; a failure is one line of text.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Hosts/FxPlug/HostApplication.h"

namespace FxEmulation {

struct FxHostOptions {
  std::string command = "help";
  Application application = Application::FinalCutProX;
  std::string className;
  std::string bundle;  // empty: TransitionsFx.bundle in the FxPlug folder under $CORVANE_ROOT
  std::string choose;  // preset: a factory preset's index, "save" or "load"
  std::string button;  // click: "info", "help" or "preset:N"
  std::string out;     // ui, render: the PNG file (or the clip, for clips)
  std::string from;    // render: the picture (or clip) the filter is applied to
  std::string to;      // render: the picture (or clip) in "Transition to" (none when empty)
  double progress = 0.5;  // render: the frame of a 101-frame effect with this progress
  int frames = 0;         // render: every frame of an effect this long (OUT a pattern), instead
  bool gpu = false;       // render: through OpenGL (an error when the plug-in renders on the CPU)
  bool r4fl = false;      // render: float bitmaps in the R4FL layout
  int fieldOrder = 0;     // render: interlaced material, the given field first (0: progressive)
  std::string preset;  // render: a factory preset applied first, by name
  std::vector<std::pair<std::string, std::string>> params;  // render: NAME=VALUE, set by the user first
  std::set<std::string> withheld;
};

// Parses argv[1..argc); false with the reason in `error`.
bool ParseFxHostCommandLine(int argc, const char* const* argv, FxHostOptions* options, std::string* error);

// The text of `fxhost help`.
std::string FxHostUsage();

// Runs the command; its output in `out`, or false with one line in `error`.
bool RunFxHostCommand(const FxHostOptions& options, std::string* out, std::string* error);

}  // namespace FxEmulation
