/*
 * Maps each emulated editor to its command-line key, its capability answers and two behaviour
 * switches. kApplications is the one table that both ParseApplication and ApplicationKey scan, so
 * a key added there works in both directions. The capability answers split the editors into a
 * modern pair and an older pair.
 */
#include "Hosts/FxPlug/HostApplication.h"

namespace FxEmulation {
namespace {

struct Known {
  Application application;
  const char* key;
};
constexpr Known kApplications[] = {{Application::FinalCutPro7, "fcp7"},
                                   {Application::FinalCutProX, "fcpx"},
                                   {Application::FinalCutExpress, "fce"},
                                   {Application::Motion, "motion"}};

// Versions as one number, the major version in bits 24 and up.
constexpr uint32_t Version(uint32_t major, uint32_t minor) { return major << 24 | minor << 16; }

}  // namespace

std::optional<Application> ParseApplication(const std::string& text) {
  for (const Known& known : kApplications) {
    if (text == known.key) return known.application;
  }
  return std::nullopt;
}

const char* ApplicationKey(Application application) {
  for (const Known& known : kApplications) {
    if (known.application == application) return known.key;
  }
  // An enum value missing from the table yields "?" rather than null, so callers can always print
  // the result.
  return "?";
}

CapabilityAnswers DefaultAnswers(Application application) {
  CapabilityAnswers answers;
  answers.hostIsFCE = application == Application::FinalCutExpress;
  answers.hostIsFCP = application == Application::FinalCutPro7 || application == Application::FinalCutProX;
  answers.hostIsMotion = application == Application::Motion;
  // For example, Final Cut Pro X reports Version(10, 1) = 10 << 24 | 1 << 16 = 0x0A010000.
  switch (application) {
    case Application::FinalCutPro7:
      answers.hostVersionNumber = Version(7, 0);
      break;
    case Application::FinalCutProX:
      answers.hostVersionNumber = Version(10, 1);
      break;
    case Application::FinalCutExpress:
      answers.hostVersionNumber = Version(4, 0);
      break;
    case Application::Motion:
      answers.hostVersionNumber = Version(5, 1);
      break;
  }
  // Final Cut Pro X and Motion form one group and the two older editors the other. Every remaining
  // answer follows this split; for example, timeBase is 1 for the modern pair and 0 otherwise.
  const bool modern = application == Application::FinalCutProX || application == Application::Motion;
  answers.formatsFloatRGBABitmapsAsARGB = !modern;
  answers.upscalesFields = !modern;
  answers.timeBase = modern ? 1 : 0;
  answers.supportsTemporalBitmaps = modern;
  answers.supportsGroupParameters = modern;
  return answers;
}

bool ShowsCustomViews(Application application) {
  return application == Application::FinalCutPro7 || application == Application::FinalCutExpress;
}

// Defined as the complement of ShowsCustomViews, so every application falls in exactly one of the
// two groups.
bool NotifiesPlugInChanges(Application application) { return !ShowsCustomViews(application); }

}  // namespace FxEmulation
