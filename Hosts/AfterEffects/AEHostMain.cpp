// aehost: drives After Effects / Premiere plug-in bundles the way the
// editors do, from the command line.
#include <cstdio>
#include <string>

#include "Hosts/AfterEffects/AEHostCommands.h"

int main(int argc, char** argv) {
  EditorEmulation::AEHostOptions options;
  std::string out;
  std::string error;
  bool ok = EditorEmulation::ParseAEHostCommandLine(argc, argv, &options, &error);
  if (ok) ok = EditorEmulation::RunAEHostCommand(options, &out, &error);
  if (!ok) {
    std::fprintf(stderr, "aehost: %s\n", error.c_str());
    return 1;
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
