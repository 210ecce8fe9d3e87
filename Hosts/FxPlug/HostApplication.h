// The editor an emulating FxPlug host behaves like: Final Cut Pro 7, Final
// Cut Pro X, Final Cut Express or Motion. What differs between them (how the
// host identifies itself, whether it shows custom parameter views, whether
// the plug-in's own parameter changes come back to it as change notices) is
// answered here, so the rest of the host asks instead of testing names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace FxEmulation {

enum class Application { FinalCutPro7, FinalCutProX, FinalCutExpress, Motion };

// The answers of the host's FxHostCapabilities object; an empty answer is a
// selector the object does not respond to.
struct CapabilityAnswers {
  std::optional<bool> hostIsFCE;
  std::optional<bool> hostIsFCP;
  std::optional<bool> hostIsMotion;
  std::optional<uint32_t> hostVersionNumber;
  std::optional<bool> formatsFloatRGBABitmapsAsARGB;
  std::optional<bool> upscalesFields;
  std::optional<int> timeBase;
  std::optional<bool> supportsTemporalBitmaps;
  std::optional<bool> supportsGroupParameters;
};

// "fcp7", "fcpx", "fce" or "motion".
std::optional<Application> ParseApplication(const std::string& text);
const char* ApplicationKey(Application application);

// What the application's capabilities object answers (every selector).
CapabilityAnswers DefaultAnswers(Application application);
// Final Cut Pro 7 and Final Cut Express show plug-ins' custom parameter views.
bool ShowsCustomViews(Application application);
// Final Cut Pro X and Motion send a change notice for every parameter the
// plug-in changed (once per parameter, after the call that changed it); the
// hosts with custom views send notices for the user's changes only.
bool NotifiesPlugInChanges(Application application);

}  // namespace FxEmulation
