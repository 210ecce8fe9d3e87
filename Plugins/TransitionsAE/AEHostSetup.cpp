// CAEHost: global setup and setdown of the plug-in, setup and setdown of
// each sequence (effect instance).
#include <cstdlib>
#include <cstring>
#include <string>

#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/EffectIdentity.h"
#include "Plugins/TransitionsAE/EffectsLink.h"
#include "Plugins/TransitionsAE/OptionalSuite.h"
#include "Plugins/TransitionsAE/StopAlert.h"

namespace {

// Version 1.0, build 1.
constexpr A_u_long kPluginVersion = 0x80001;
constexpr PF_OutFlags kOutFlags = PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_USE_OUTPUT_EXTENT |
                                  PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE |
                                  PF_OutFlag_SEND_UPDATE_PARAMS_UI;
constexpr PF_OutFlags2 kOutFlags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_SUPPORTS_SMART_RENDER;
static_assert(kOutFlags == 0x6008444 && kOutFlags2 == 0x408);

constexpr char kOldPremiereMessage[] =
    "You installed a version of this product which is only compatible with Adobe Premiere Pro CC 7.1 or "
    "greater.\nPlease update your Adobe Premiere Pro to the latest version.";

// Sequence data: one 32-bit identifier of the effect instance.
constexpr A_u_longlong kSequenceDataSize = 4;

}  // namespace

PF_Err CAEHost::GlobalSetup() {
  if (m_bIsTransition && m_nSecondInputParamID != -1) {
    bNeedSwapChannelsForSecondTransitionFrame = IsNeedSwapChannelsForSecondTransitionFrame();
  }
  SetAppInfo(m_pInData);
  // Transitions load only in Premiere Pro.
  if (!IsPremierePro() && m_bIsTransition) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  ComSmartPtr<IZoetra2> manager = TransitionsAE::LoadEffectsManager();
  if (!manager || m_pEffect == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;

  const HostInfo host = GetHostInfo();
  HostInfoEx description{};
  description.size = kHostInfoExSize;
  description.name = host.name;
  description.helpFile = host.helpFile;
  description.caps = host.caps;
  description.instanceID = host.instanceID;
  description.version = -1;
  description.revision = -1;
  description.build = -1;
  description.copyRight = nullptr;
  manager->SetHostInformation(&description);

  m_pOutData->my_version = kPluginVersion;
  m_pOutData->out_flags = kOutFlags;
  m_pOutData->out_flags2 = kOutFlags2;
  if ((m_pEffect->GetCaps() & (kEffectCapARGB32 | kEffectCapFloat)) != 0) {
    m_pOutData->out_flags2 |= PF_OutFlag2_FLOAT_COLOR_AWARE;
  }

  if (m_bIsTransition && m_nSecondInputParamID != -1) {
    const PF_Err err = RegisterTransitionInput();
    if (err != PF_Err_NONE) return err;
  }
  // The pixel-format facts belong to the host that runs this global setup,
  // not to one that ran an earlier one in the same process.
  m_pfNativeFormat = kPixelFormatARGB8;
  m_bFlippedFlag = true;
  if (IsPremierePro()) AcceptNativePixelFormat();
  return PF_Err_NONE;
}

PF_Err CAEHost::RegisterTransitionInput() {
  TransitionsAE::OptionalSuite<PF_TransitionSuite> transitions(m_pInData, kPFTransitionSuite,
                                                               kPFTransitionSuiteVersion1);
  if (transitions && transitions->RegisterTransitionInputParam(m_pInData->effect_ref, m_nSecondInputParamID) ==
                         PF_Err_NONE) {
    return PF_Err_NONE;
  }
  if (IsPremiereCCandAbove()) {
    const std::string title = std::string(g_szFamilyName) + " Warning";
    TransitionsAE::ShowStopAlert(m_pInData, title.c_str(), kOldPremiereMessage, "OK");
  }
  return PF_Err_INTERNAL_STRUCT_DAMAGED;
}

void CAEHost::AcceptNativePixelFormat() {
  TransitionsAE::OptionalSuite<PF_PixelFormatSuite> formats(m_pInData, kPFPixelFormatSuite,
                                                            kPFPixelFormatSuiteVersion1);
  if (!formats) return;
  if (formats->ClearSupportedPixelFormats(m_pInData->effect_ref) != PF_Err_NONE) return;
  if (formats->AddSupportedPixelFormat(m_pInData->effect_ref, PrPixelFormat_BGRA_4444_8u) != PF_Err_NONE) return;
  m_pfNativeFormat = kPixelFormatBGRA8;
  m_bFlippedFlag = false;
}

bool CAEHost::IsNeedSwapChannelsForSecondTransitionFrame() {
  TransitionsAE::OptionalSuite<PrSDKAppInfoSuite> appInfo(m_pInData, kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion);
  if (!appInfo) return true;
  A_long version[2] = {0, 0};
  if (appInfo->GetAppInfo(kAppInfo_Version, version) != suiteError_NoError) return true;
  return version[0] < 8 || (version[0] == 8 && version[1] == 0);
}

PF_Err CAEHost::GlobalSetdown() {
  if (m_pEffect != nullptr) {
    m_pEffect->Release();
    m_pEffect = nullptr;
  }
  TransitionsAE::FreeEffectsLink();
  return PF_Err_NONE;
}

PF_Err CAEHost::SequenceSetup() {
  if (IsNeedUseSequenceData()) {
    if (m_pInData->sequence_data != nullptr) SequenceSetdown();
    AEFX_SuiteScoper<PF_HandleSuite2> handles(m_pInData, kPFHandleSuite, kPFHandleSuiteVersion2, m_pOutData);
    PF_Handle data = handles->host_new_handle(kSequenceDataSize);
    if (data == nullptr) return PF_Err_OUT_OF_MEMORY;
    m_pOutData->sequence_data = data;
    void* bytes = handles->host_lock_handle(data);
    if (bytes == nullptr) return PF_Err_INVALID_CALLBACK;
    // The effect instance's identifier: GetHostInfo passes it on to the effect.
    const int32_t id = std::rand();
    std::memcpy(bytes, &id, sizeof id);
    handles->host_unlock_handle(data);
  }
  return GetCachedData(nullptr);
}

PF_Err CAEHost::SequenceSetdown() {
  if (!IsNeedUseSequenceData()) return PF_Err_NONE;
  if (m_pInData->sequence_data != nullptr) {
    AEFX_SuiteScoper<PF_HandleSuite2> handles(m_pInData, kPFHandleSuite, kPFHandleSuiteVersion2, m_pOutData);
    handles->host_dispose_handle(m_pInData->sequence_data);
  }
  m_pInData->sequence_data = nullptr;
  m_pOutData->sequence_data = nullptr;
  return PF_Err_NONE;
}

PF_Err CAEHost::SequenceResetup() {
  PF_Err err = PF_Err_NONE;
  if (IsNeedUseSequenceData() && m_pInData->sequence_data == nullptr) err = SequenceSetup();
  GetCachedData(nullptr);
  return err;
}
