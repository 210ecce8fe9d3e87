// CAEHost: which host application runs the plug-in, and its version.
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "Common/Posix/LibLinkPosix.h"
#include "Platform/Bundle.h"
#include "Plugins/TransitionsAE/AEHost.h"

namespace {

constexpr char kAfterEffectsName[] = "Adobe After Effects";
constexpr char kPremiereElementsName[] = "Adobe Premiere Elements";
constexpr char kPremiereProName[] = "Adobe Premiere Pro";
constexpr char kProductVersionKey[] = "Adobe Product Version";

int MajorVersion() { return static_cast<int>(CAEHost::m_NLEVersion.load() & 0xFFFF); }
int MinorVersion() { return static_cast<int>(CAEHost::m_NLEVersion.load() >> 16); }

}  // namespace

std::atomic<uint32_t> CAEHost::m_ApplId{0};
std::atomic<uint32_t> CAEHost::m_NLEVersion{0};
// The name is one of three constant texts, so the pointer handed to effects
// stays valid while another thread's global setup changes it.
std::atomic<const char*> CAEHost::m_strHostName{""};
CCritSect CAEHost::m_PProLock;
std::atomic<uint32_t> CAEHost::m_pfNativeFormat{kPixelFormatARGB8};
std::atomic<bool> CAEHost::m_bFlippedFlag{true};
std::atomic<bool> CAEHost::bNeedSwapChannelsForSecondTransitionFrame{true};

void CAEHost::SetAppInfo(const PF_InData* in_data) {
  if (in_data == nullptr) return;
  m_ApplId = static_cast<uint32_t>(in_data->appl_id);
  uint32_t version = 0;
  static_assert(sizeof version == sizeof in_data->version);
  std::memcpy(&version, &in_data->version, sizeof version);
  m_NLEVersion = version;
  switch (static_cast<uint32_t>(in_data->appl_id)) {
    case PF_ApplId_PremiereElements:
      m_strHostName = kPremiereElementsName;
      break;
    case PF_ApplId_AfterEffects:
      m_strHostName = kAfterEffectsName;
      break;
    default:
      m_strHostName = kPremiereProName;
      break;
  }
}

bool CAEHost::IsAfterEffects() { return m_ApplId.load() == PF_ApplId_AfterEffects; }

bool CAEHost::IsPremierePro() { return m_ApplId.load() == PF_ApplId_PremierePro; }

bool CAEHost::IsPremiereCS4andAbove() {
  if (!IsPremierePro()) return false;
  return (MajorVersion() == 12 && MinorVersion() > 4) || MajorVersion() == 13;
}

bool CAEHost::IsPremiereCS6andAbove() { return IsPremierePro() && MajorVersion() == 13 && MinorVersion() >= 2; }

bool CAEHost::IsPremiereCCandAbove() { return IsPremierePro() && MajorVersion() == 13 && MinorVersion() >= 4; }

bool CAEHost::IsSupportedGPU() { return false; }

CCritSect* CAEHost::GetGlobCritSect() { return IsPremierePro() ? &m_PProLock : nullptr; }

QXString CAEHost::getAdobeBundleVersion() {
  // The host application's main bundle: three components up from its program.
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return QXString();
  path[length] = '\0';
  const QXString bundle = PathHelper::RemoveLastComponents(QXString(path), 3);
  if (bundle.IsEmpty()) return QXString();
  std::optional<Platform::BundleInfo> info = Platform::BundleInfo::Read(bundle.ConstData());
  if (!info) return QXString();
  std::optional<std::string> version = info->GetString(kProductVersionKey);
  return version ? QXString(version->c_str()) : QXString();
}
