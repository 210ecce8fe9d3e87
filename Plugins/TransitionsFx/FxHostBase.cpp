// CFxTransitionsHostBase: creation, host and effect capabilities,
// properties, change notices, the toggles and Info / Help.
#include "Plugins/TransitionsFx/FxHostBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/Posix/LibLinkPosix.h"
#include "HostSDK/FxPlug/FxHostCapabilities.h"
#include "HostSDK/FxPlug/FxParameterRetrievalAPI.h"
#include "HostSDK/FxPlug/FxParameterSettingAPI.h"
#include "Plugins/TransitionsFx/FxVideoHost.h"

// Holds the same value as kFxTransitionToParamId. addCommonParams registers the "Transition to"
// image parameter under this id.
const FxParameterId g_nTransParamIdForFCPX = kFxTransitionToParamId;

namespace {

// These names go into m_szHostName through SetHostName, and getHostInfo passes them on to the
// effect's host object.
constexpr char kFinalCutPro[] = "Apple Final Cut Pro";
constexpr char kFinalCutExpress[] = "Apple Final Cut Express";
constexpr char kMotion[] = "Apple Motion";
// Final Cut Pro versions up to 7 answer hostVersionNumber at most this.
constexpr uint32_t kLastFcp7Version = 0x7FFFFFF;

// A capability the host leaves unanswered (an empty optional) counts as false, so a silent host is
// treated as lacking it.
bool Answered(const std::optional<bool>& answer) { return answer.value_or(false); }

}  // namespace

// Every field takes its in-class initialiser. The real setup happens in init and
// initWithAPIManager.
CFxTransitionsHostBase::CFxTransitionsHostBase() = default;

// The temporary textures are deleted first. The link is then told to Free() explicitly, and the
// unique_ptr deletes the link object when the members are destroyed.
CFxTransitionsHostBase::~CFxTransitionsHostBase() {
  DeleteTempTextures();
  if (m_pLibLink) m_pLibLink->Free();
}

bool CFxTransitionsHostBase::init() {
  // The id comes from std::rand, so it lies in 0..RAND_MAX.
  m_dwUniqID = static_cast<unsigned int>(std::rand());
  // Final Cut Pro stays the name until checkHostCaps finds another host. Without an API manager,
  // DetectHost never runs and the name stays.
  SetHostName(kFinalCutPro);
  m_pLibLink = std::make_unique<CLibLink>();
  // Reading the effect's capabilities needs the plug-in manager, so checkEffectCaps runs only
  // after the library has loaded.
  if (m_pLibLink->Load()) {
    checkEffectCaps();
    return true;
  }
  const char* className = getEffectClassName();
  const char* libName = getLibName();
  // The name getters return null unless a subclass overrides them. Null is printed as "(null)"
  // rather than handed to %s.
  std::printf("%s was disabled - effect library %s not found\n", className ? className : "(null)",
              libName ? libName : "(null)");
  // The flush makes the line reach standard output at once, even when stdout is buffered.
  std::fflush(stdout);
  return false;
}

// init runs before m_apiManager is set, so effect capabilities are read without the API manager.
// checkHostCaps needs the pointer, so it comes last. When init fails, m_apiManager stays null.
bool CFxTransitionsHostBase::initWithAPIManager(FxAPIManager* apiManager) {
  if (!init()) return false;
  m_apiManager = apiManager;
  checkHostCaps();
  return true;
}

void CFxTransitionsHostBase::SetHostName(const char* name) {
  // "%s" with the buffer's size cuts a longer name to 254 characters and always terminates it.
  std::snprintf(m_szHostName, sizeof m_szHostName, "%s", name);
}

// False only when there is no API manager or no capabilities class. If the capabilities object
// can't be made, the result is still true and the flags keep the defaults set just below.
bool CFxTransitionsHostBase::checkHostCaps() {
  if (m_apiManager == nullptr) return false;
  m_bUseARGB = m_bUseAbsoluteTime = m_bDownscaleFields = m_bUsePresets = m_bUseGroups = m_bHasFrameAccess = false;
  // Pictures count as flipped unless DetectHost finds that the host is Motion.
  m_bFlipped = true;
  const FxHostClass* capsClass = m_apiManager->classFromString(FxHostCapabilities::kClassName);
  if (capsClass == nullptr) return false;
  std::shared_ptr<FxHostCapabilities> caps = capsClass->allocInitWithAPIManager(m_apiManager);
  if (caps) DetectHost(*caps);
  return true;
}

// Express is tested first and counts as an older Final Cut Pro. For Final Cut Pro, an unanswered
// version gives false. Example: version 0x8000000 exceeds kLastFcp7Version, so m_bHostIsFcp7
// becomes false.
void CFxTransitionsHostBase::DetectHost(const FxHostCapabilities& caps) {
  if (Answered(caps.hostIsFCE())) {
    SetHostName(kFinalCutExpress);
    m_bHostIsFcp7 = true;
  } else if (Answered(caps.hostIsFCP())) {
    SetHostName(kFinalCutPro);
    const std::optional<uint32_t> version = caps.hostVersionNumber();
    m_bHostIsFcp7 = version && *version <= kLastFcp7Version;
  } else if (Answered(caps.hostIsMotion())) {
    SetHostName(kMotion);
  }
  // This test stands apart from the name chain above. Any host that answers true to hostIsMotion
  // clears m_bFlipped, even one that also claimed to be Express or Final Cut Pro.
  if (Answered(caps.hostIsMotion())) m_bFlipped = false;
  m_bUseARGB = Answered(caps.formatsFloatRGBABitmapsAsARGB());
  m_bDownscaleFields = Answered(caps.upscalesFields());
  const std::optional<int> timeBase = caps.timeBase();
  // Absolute time is used only when the host answers a time base and that base is 0.
  m_bUseAbsoluteTime = timeBase && *timeBase == 0;
  const std::optional<bool> temporal = caps.supportsTemporalBitmaps();
  m_bHasFrameAccess = temporal && !*temporal;
  m_bUseGroups = Answered(caps.supportsGroupParameters());
  // Presets are enabled whenever the host answers hostIsFCE at all, whether it says true or false.
  m_bUsePresets = caps.hostIsFCE().has_value();
}

// Load is called on every access. The result is null before init has created the link, or when
// loading fails.
IZoetra2* CFxTransitionsHostBase::Manager() {
  if (!m_pLibLink || !m_pLibLink->Load()) return nullptr;
  return m_pLibLink->GetManager();
}

// Every call yields a new effect. The result is empty without a manager or a family name. The cast
// turns the default id -1 into the largest unsigned value.
ComSmartPtr<IVideoEffect> CFxTransitionsHostBase::CreateEffect() {
  IZoetra2* manager = Manager();
  const char* family = getFamilyName();
  if (manager == nullptr || family == nullptr) return ComSmartPtr<IVideoEffect>();
  return ComSmartPtr<IVideoEffect>(manager->CreateEffect(family, static_cast<unsigned int>(getEffectId())));
}

// Both flags are cleared first, so a failed effect creation leaves them false. variesOverTime and
// needsRandomFrameAccess return these flags.
void CFxTransitionsHostBase::checkEffectCaps() {
  m_bUsesFrameAccess = m_bVariesOverTime = false;
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  if (!effect) return;
  const uint32_t caps = effect->GetCaps();
  m_bUsesFrameAccess = (caps & kEffectCapUsesFrames) != 0;
  m_bVariesOverTime = (caps & kEffectCapVariesOverTime) != 0;
}

// MayRemapTime follows the effect's frame-access capability. Float RGBA and row bytes are declared
// supported; 8-bit RGBA is not.
FxPropertiesDictionary CFxTransitionsHostBase::properties() {
  return FxPropertiesDictionary{{kFxPropertyKey_PixelIndependent, false},
                                {kFxPropertyKey_MayRemapTime, needsRandomFrameAccess()},
                                {kFxPropertyKey_SupportsR4fl, true},
                                {kFxPropertyKey_SupportsR408, false},
                                {kFxPropertyKey_SupportsRowBytes, true},
                                {kFxPropertyKey_PreservesAlpha, false}};
}

HostInfo CFxTransitionsHostBase::getHostInfo() { return HostInfo{m_szHostName, nullptr, 2, 0}; }

// True only when the manager answers the "Forced CPU" setting and the value is exactly "yes". The
// buffer starts zeroed, so it holds a string even if the call writes nothing.
bool CFxTransitionsHostBase::isForceCPU() {
  IZoetra2* manager = Manager();
  const char* family = getFamilyName();
  if (manager == nullptr || family == nullptr) return false;
  char value[64] = {};
  return manager->GetEffectSetting(family, static_cast<unsigned int>(getEffectId()), "Forced CPU", value,
                                   sizeof value) &&
         std::strcmp(value, "yes") == 0;
}

// With no API manager or no run loop, `work` is dropped and never runs.
void CFxTransitionsHostBase::PerformAfterDelayZero(std::function<void()> work) {
  NSRunLoop* runLoop = m_apiManager != nullptr ? m_apiManager->currentRunLoop() : nullptr;
  if (runLoop != nullptr) runLoop->performAfterDelayZero(std::move(work));
}

// ---- change notices ----

bool CFxTransitionsHostBase::parameterChanged(FxParameterId parmId) {
  // The result is always true. An effect parameter's change clears the preset selection. On hosts
  // other than Final Cut Pro 7, an id that activatePreset placed in m_ParamsToIgnore uses up its
  // single entry instead. Example: a preset writes 1000–1004, and those five notices each erase
  // one entry. A later user edit of 1002 finds nothing to erase and schedules the clear.
  switch (parmId) {
    case kFxOptionsParamId:
      break;
    case kFxPresetPopupParamId:
      OnPresetPopupChanged();
      break;
    case kFxPresetViewParamId:
      OnPresetViewChanged();
      break;
    case kFxInfoParamId:
    case kFxHelpParamId:
      OnToggleChanged(parmId);
      break;
    default:
      // On Final Cut Pro 7 the preset list is a custom view, which clearPresetSelection resets
      // directly.
      if (m_bHostIsFcp7) {
        clearPresetSelection();
      } else if (m_ParamsToIgnore.erase(static_cast<int>(parmId)) == 0) {
        // The clear is deferred, so the pop-up is written after this notice has returned.
        PerformAfterDelayZero([this] { clearPresetSelectionFCPX(); });
      }
      break;
  }
  return true;
}

// Only a switch to on acts. The deferred uncheck raises a second notice, and paramChecked then
// reads false, so Info or Help opens once per click.
void CFxTransitionsHostBase::OnToggleChanged(FxParameterId parmId) {
  if (!paramChecked(parmId)) return;
  PerformAfterDelayZero([this, parmId] { uncheckParam(parmId); });
  if (parmId == kFxInfoParamId) {
    onInfoButton();
  } else {
    onHelpButton();
  }
}

// False when the retrieval API is missing or the read at time 0 fails.
bool CFxTransitionsHostBase::paramChecked(FxParameterId parmId) {
  auto* api = FxAPIFor<FxParameterRetrievalAPI>(m_apiManager);
  bool on = false;
  return api != nullptr && api->getBoolValue(&on, parmId, 0) && on;
}

// Does nothing when the setting API is missing.
void CFxTransitionsHostBase::uncheckParam(FxParameterId parmId) {
  if (auto* api = FxAPIFor<FxParameterSettingAPI>(m_apiManager)) api->setBoolValue(false, parmId, 0);
}

// False when the setting API is missing or the host refuses the value.
bool CFxTransitionsHostBase::setIntParam(FxParameterId parmId, int value, double time) {
  auto* api = FxAPIFor<FxParameterSettingAPI>(m_apiManager);
  return api != nullptr && api->setIntValue(value, parmId, time);
}

// ---- Info and Help ----

void CFxTransitionsHostBase::onInfoButton() { ShowThroughManager(true); }
// Both buttons share ShowThroughManager. The flag selects Help (false) or Info (true).
void CFxTransitionsHostBase::onHelpButton() { ShowThroughManager(false); }

// A fresh effect and a fresh CFxVideoHost, built with an empty render info, serve just this one
// call. Both smart pointers release them on return.
void CFxTransitionsHostBase::ShowThroughManager(bool info) {
  IZoetra2* manager = Manager();
  if (manager == nullptr) return;
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  ComSmartPtr<CFxVideoHost> host(new CFxVideoHost(effect.Get(), getHostInfo(), m_apiManager, FxRenderInfo{}));
  if (info) {
    manager->ShowInfo(host.Get(), effect.Get(), 0, 0);
  } else {
    manager->ShowHelp(host.Get(), effect.Get(), 0, 0);
  }
}
