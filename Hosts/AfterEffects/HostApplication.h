// The editor an emulating host behaves like: After Effects, Premiere Pro or
// Premiere Elements, at a version. What differs between them (suites,
// delivery of changed parameters, how changed values are taken back) is
// answered here, so the rest of the host asks instead of testing names.
#pragma once

#include <optional>
#include <string>

#include "HostSDK/AfterEffects/AE_Effect.h"

namespace EditorEmulation {

enum class Application { AfterEffects, PremierePro, PremiereElements };

struct Version {
  int major = 0;
  int minor = 0;
  friend bool operator<(const Version& a, const Version& b) {
    return a.major != b.major ? a.major < b.major : a.minor < b.minor;
  }
};

struct HostProfile {
  Application application = Application::AfterEffects;
  Version version;     // PF_InData::version
  Version appVersion;  // the application's own version (its "MediaCore App Info Suite")
};

// "ae", "ppro" or "prel".
std::optional<Application> ParseApplication(const std::string& text);
// "MAJOR.MINOR" with both numbers 0 to 32767.
std::optional<Version> ParseVersion(const std::string& text);

// The profile of an application at its default versions.
HostProfile DefaultProfile(Application application);

// PF_InData::appl_id.
A_long ApplicationId(Application application);
// "Adobe After Effects", "Adobe Premiere Pro", "Adobe Premiere Elements".
const char* ApplicationName(Application application);
// "ae", "ppro", "prel".
const char* ApplicationKey(Application application);

// Premiere Elements and Premiere Pro before 13.2 send a changed parameter to
// the plug-in twice.
bool DeliversChangesTwice(const HostProfile& profile);
// After Effects takes changed values back from the command's parameter array
// (PF_ChangeFlag_CHANGED_VALUE); Premiere only through PF_UpdateParamUI.
bool TakesChangedFlags(const HostProfile& profile);
// Premiere takes values handed to PF_UpdateParamUI; After Effects only their
// user-interface flags.
bool TakesValuesFromUpdateParamUI(const HostProfile& profile);
// Suites only Premiere offers: transitions, pixel formats, application info.
bool OffersPremiereSuites(const HostProfile& profile);
// Premiere Pro calls the plug-in from several threads at once.
bool CallsFromSeveralThreads(const HostProfile& profile);
// Premiere Pro renders in B-first 8-bit worlds when the plug-in accepts them.
bool RendersBlueFirst(const HostProfile& profile);
// Premiere Pro before 8.1 hands out a transition's second layer A-first
// while the first layer of the render is B-first.
bool DeliversSecondLayerAlphaFirst(const HostProfile& profile);

}  // namespace EditorEmulation
