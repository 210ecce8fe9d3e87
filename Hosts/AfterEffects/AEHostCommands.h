// The commands of the aehost program: list the plug-ins of a folder, show
// a plug-in's parameter list as an emulated editor holds it after setup,
// apply a choice of its "Presets" pop-up. Each command composes its whole
// output before anything is printed; a failure is one line of text.
#pragma once

#include <set>
#include <string>

#include "Hosts/AfterEffects/HostApplication.h"

namespace EditorEmulation {

struct AEHostOptions {
  std::string command = "help";
  HostProfile profile = DefaultProfile(Application::AfterEffects);
  std::string plugin;
  std::string folder;  // empty: the editors' plug-in folder under $CORVANE_ROOT
  std::string choose;  // preset: the entry's number (1-based) or text
  std::set<std::string> withheld;
};

// Parses argv[1..argc); false with the reason in `error`.
bool ParseAEHostCommandLine(int argc, const char* const* argv, AEHostOptions* options, std::string* error);

// The text of `aehost help`.
std::string AEHostUsage();

// Runs the command; its output in `out`, or false with one line in `error`.
bool RunAEHostCommand(const AEHostOptions& options, std::string* out, std::string* error);

}  // namespace EditorEmulation
