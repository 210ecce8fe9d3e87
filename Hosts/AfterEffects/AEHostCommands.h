// The commands of the aehost program: list the plug-ins of a folder, show
// a plug-in's parameter list as an emulated editor holds it after setup,
// apply a choice of its "Presets" pop-up. Each command composes its whole
// output before anything is printed; a failure is one line of text.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HostSDK/AfterEffects/AE_Effect.h"
#include "Hosts/AfterEffects/HostApplication.h"

namespace EditorEmulation {

struct AEHostOptions {
  std::string command = "help";
  HostProfile profile = DefaultProfile(Application::AfterEffects);
  std::string plugin;
  std::string folder;  // empty: the editors' plug-in folder under $CORVANE_ROOT
  std::string choose;  // preset: the entry's number (1-based) or text
  std::set<std::string> withheld;

  // render and ui
  std::string from;  // the first picture or clip
  std::string to;    // a transition's second picture or clip
  std::string out;   // the picture, frame pattern, clip or strip written
  std::optional<double> progress;
  std::optional<int> frames;
  std::vector<std::string> params;  // NAME=VALUE, in order
  std::string preset;               // an entry of the "Presets" pop-up
  bool smart = false;               // the smart render pair
  int depth = 8;                    // bits per channel of the worlds: 8, 16 or 32
  std::optional<PF_Point> click;    // ui: where the user clicks
};

// Parses argv[1..argc); false with the reason in `error`.
bool ParseAEHostCommandLine(int argc, const char* const* argv, AEHostOptions* options, std::string* error);

// The text of `aehost help`.
std::string AEHostUsage();

// Runs the command; its output in `out`, or false with one line in `error`.
bool RunAEHostCommand(const AEHostOptions& options, std::string* out, std::string* error);

}  // namespace EditorEmulation
