#include "Plugins/TransitionsAE/StopAlert.h"

#include <cstdio>
#include <string>

#include "Plugins/TransitionsAE/OptionalSuite.h"

namespace TransitionsAE {

void ShowStopAlert(const PF_InData* in_data, const char* title, const char* message, const char* button) {
  OptionalSuite<PlatformAlertSuite1> alerts(in_data, kPlatformAlertSuite, kPlatformAlertSuiteVersion1);
  if (alerts && alerts->ShowStopAlert != nullptr) {
    alerts->ShowStopAlert(title, message, button);
    return;
  }
  std::string line = std::string(title) + ": " + message;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace TransitionsAE
