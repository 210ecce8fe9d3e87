// fxhost: drives FxPlug bundles the way Final Cut Pro and Motion do, from
// the command line.
#include <cstdio>
#include <string>

#include "Hosts/FxPlug/FxHostCommands.h"

int main(int argc, char** argv) {
  FxEmulation::FxHostOptions options;
  std::string out;
  std::string error;
  bool ok = FxEmulation::ParseFxHostCommandLine(argc, argv, &options, &error);
  if (ok) ok = FxEmulation::RunFxHostCommand(options, &out, &error);
  if (!ok) {
    std::fprintf(stderr, "fxhost: %s\n", error.c_str());
    return 1;
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
