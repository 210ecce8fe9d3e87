// CAEHost: construction, the effect instance, and what the effect may ask of
// its host besides parameters, frames and memory.
#include "Plugins/TransitionsAE/AEHost.h"

#include <cstring>

#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"
#include "Plugins/TransitionsAE/EffectIdentity.h"
#include "Plugins/TransitionsAE/EffectsLink.h"

namespace {

constexpr char kOutOfProcessSuffix[] = " [OOP]";
constexpr char kForcedCpuSetting[] = "Forced CPU";
constexpr int kSettingSize = 64;
// HostInfo::caps of this host.
constexpr uint32_t kHostCaps = 3;

// Decided once per process, by the first command's effect id: settings are
// read when the first effect is made and hold for the rest of the session.
bool UseOutOfProcess(unsigned int effectId) {
  static const bool useOutOfProcess = CAEHost::DoesUserChooseGPURendering(g_szFamilyName, effectId);
  return useOutOfProcess;
}

const QXString& OutOfProcessFamilyName() {
  static const QXString name = QXString(g_szFamilyName) + kOutOfProcessSuffix;
  return name;
}

}  // namespace

CAEHost::CAEHost(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params, PF_LayerDef* output,
                 unsigned int effectId)
    : m_nEffectID(effectId), m_pInData(in_data), m_pOutData(out_data), m_ppParams(params), m_pOutput(output) {
  AnswerInterface(IID_IUnknown, static_cast<IVideoHost*>(this));
  AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(this));
  AnswerInterface(IID_MemoryAllocator, static_cast<IMemoryAllocator*>(this));
  std::memset(m_DeltaArray, 0, sizeof m_DeltaArray);
  CreateEffect(effectId);
  if (m_pEffect != nullptr) {
    m_bHasPresets = HasPresets();
    if ((m_pEffect->GetCaps() & kEffectCapTransition) != 0) {
      m_nSecondInputParamID = GetSecondInputParamID(m_pEffect);
      m_bIsTransition = true;
    }
  }
  InitDeltaArray();
}

CAEHost::~CAEHost() {
  if (m_pEffect != nullptr) m_pEffect->Release();
  if (m_pFrameProcessor != nullptr) m_pFrameProcessor->Release();
  // What the list names belongs to the effect, which frees it through Free.
  m_AllocList.clear();
}

void CAEHost::CreateEffect(unsigned int effectId) {
  ComSmartPtr<IZoetra2> manager = TransitionsAE::LoadEffectsManager();
  if (!manager) return;
  if (UseOutOfProcess(effectId)) {
    m_pEffect = manager->CreateEffect(OutOfProcessFamilyName().ConstData(), effectId);
  }
  if (m_pEffect == nullptr) m_pEffect = manager->CreateEffect(g_szFamilyName, effectId);
}

bool CAEHost::DoesUserChooseGPURendering(const char* family, unsigned int effectId) {
  ComSmartPtr<IZoetra2> manager = TransitionsAE::LoadEffectsManager();
  if (!manager) return true;
  char value[kSettingSize] = {};
  if (!manager->GetEffectSetting(family, effectId, kForcedCpuSetting, value, kSettingSize)) return true;
  value[kSettingSize - 1] = '\0';
  return std::strcmp(value, "yes") != 0;
}

bool CAEHost::SetParam(unsigned int, EffectParam*, bool) { return false; }

void CAEHost::OnCustomUIEvent(UICallbackParams*) {}

HostInfo CAEHost::GetHostInfo() {
  HostInfo info{};
  info.name = m_strHostName.load();
  info.helpFile = nullptr;
  info.caps = kHostCaps;
  // The effect calls this during its render: a missing handle suite must not
  // throw through the effect's code, so the identifier is 0 then.
  try {
    info.instanceID = GetIDFormSequenceData();
  } catch (PF_Err) {
    info.instanceID = 0;
  }
  return info;
}

bool CAEHost::IsNeedUseSequenceData() {
  if (m_pEffect == nullptr) return false;
  void* face = nullptr;
  if (m_pEffect->QueryInterface(IID_EffectUniqueId, &face) != S_OK || face == nullptr) return false;
  static_cast<IUnknown*>(face)->Release();
  return true;
}

uint32_t CAEHost::GetIDFormSequenceData() {
  if (m_pInData == nullptr || m_pInData->sequence_data == nullptr) return 0;
  AEFX_SuiteScoper<PF_HandleSuite2> handles(m_pInData, kPFHandleSuite, kPFHandleSuiteVersion2, m_pOutData);
  void* data = handles->host_lock_handle(m_pInData->sequence_data);
  if (data == nullptr) return 0;
  uint32_t id = 0;
  std::memcpy(&id, data, sizeof id);
  handles->host_unlock_handle(m_pInData->sequence_data);
  return id;
}
