#include "Hosts/AfterEffects/HostApplication.h"

#include <cstdlib>

namespace EditorEmulation {

std::optional<Application> ParseApplication(const std::string& text) {
  if (text == "ae") return Application::AfterEffects;
  if (text == "ppro") return Application::PremierePro;
  if (text == "prel") return Application::PremiereElements;
  return std::nullopt;
}

std::optional<Version> ParseVersion(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size()) return std::nullopt;
  auto number = [](const std::string& digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    if (value > 32767) return std::nullopt;
    return static_cast<int>(value);
  };
  const std::optional<int> major = number(text.substr(0, dot));
  const std::optional<int> minor = number(text.substr(dot + 1));
  if (!major || !minor) return std::nullopt;
  return Version{*major, *minor};
}

HostProfile DefaultProfile(Application application) {
  switch (application) {
    case Application::AfterEffects:
      return HostProfile{application, Version{13, 28}, Version{17, 0}};
    case Application::PremierePro:
      return HostProfile{application, Version{13, 4}, Version{12, 0}};
    case Application::PremiereElements:
      return HostProfile{application, Version{13, 2}, Version{11, 0}};
  }
  return HostProfile{};
}

A_long ApplicationId(Application application) {
  switch (application) {
    case Application::AfterEffects:
      return PF_ApplId_AfterEffects;
    case Application::PremierePro:
      return PF_ApplId_PremierePro;
    case Application::PremiereElements:
      return PF_ApplId_PremiereElements;
  }
  return 0;
}

const char* ApplicationName(Application application) {
  switch (application) {
    case Application::AfterEffects:
      return "Adobe After Effects";
    case Application::PremierePro:
      return "Adobe Premiere Pro";
    case Application::PremiereElements:
      return "Adobe Premiere Elements";
  }
  return "";
}

const char* ApplicationKey(Application application) {
  switch (application) {
    case Application::AfterEffects:
      return "ae";
    case Application::PremierePro:
      return "ppro";
    case Application::PremiereElements:
      return "prel";
  }
  return "";
}

bool DeliversChangesTwice(const HostProfile& profile) {
  if (profile.application == Application::PremiereElements) return true;
  return profile.application == Application::PremierePro && profile.version < Version{13, 2};
}

bool TakesChangedFlags(const HostProfile& profile) { return profile.application == Application::AfterEffects; }

bool TakesValuesFromUpdateParamUI(const HostProfile& profile) {
  return profile.application != Application::AfterEffects;
}

bool OffersPremiereSuites(const HostProfile& profile) { return profile.application != Application::AfterEffects; }

bool CallsFromSeveralThreads(const HostProfile& profile) { return profile.application == Application::PremierePro; }

bool RendersBlueFirst(const HostProfile& profile) { return profile.application == Application::PremierePro; }

bool DeliversSecondLayerAlphaFirst(const HostProfile& profile) {
  return profile.application == Application::PremierePro && profile.appVersion < Version{8, 1};
}

}  // namespace EditorEmulation
