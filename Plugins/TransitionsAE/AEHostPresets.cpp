// CAEHost: the "Presets" pop-up (the effect's own presets, then the separator
// line, "Open Preset:" and "Save Preset As:"), the reaction to a changed
// parameter, and preset files through the plug-in manager's preset store.
//
// Premiere Elements and Premiere Pro before 13.2 deliver a changed parameter
// twice. Loading and saving a file happen on the first delivery only: the
// preset a first delivery loaded waits in the process-wide clipboard
// (CommonPreset) for the second one, which applies it again without asking
// for a file.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/EffectIdentity.h"
#include "Plugins/TransitionsAE/EffectsLink.h"
#include "Plugins/TransitionsAE/HostPositions.h"
#include "Plugins/TransitionsAE/NameText.h"

namespace {

// Presets listed at most; the pop-up's choice count must fit the host's field.
constexpr unsigned int kMaxPresets = 1000;

// The preset clipboard between the two deliveries of one change, shared by
// every instance of the plug-in; guarded by CommonPresetLock.
CEffectPreset CommonPreset;
CCritSect CommonPresetLock;
bool g_bFirstThread = false;

void SetPresetText(char (&field)[CEffectPreset::kNameSize], const char* text) {
  std::memset(field, 0, sizeof field);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, sizeof field - 1));
}

// The plug-in manager's store of this effect's preset files; empty without one.
ComSmartPtr<IPresetStore> OpenPresetStore(unsigned int effectId) {
  ComSmartPtr<IZoetra2> manager = TransitionsAE::LoadEffectsManager();
  if (!manager) return ComSmartPtr<IPresetStore>();
  return ComSmartPtr<IPresetStore>(manager->GetPresetStore(g_szFamilyName, effectId));
}

}  // namespace

unsigned int CAEHost::GetPresetCount(IVideoEffect* effect) {
  unsigned int count = 0;
  while (effect != nullptr && count < kMaxPresets && effect->EnumPreset(count) != nullptr) ++count;
  return count;
}

bool CAEHost::HasPresets() {
  EffectParam value{};
  return m_pEffect != nullptr && m_pEffect->EnumPresetData(0, 0, &value);
}

int CAEHost::GetPresetList(IVideoEffect* effect, char** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  std::vector<std::string> names;
  const unsigned int count = GetPresetCount(effect);
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = effect->EnumPreset(i);
    names.push_back(name != nullptr ? name : "");
  }
  const std::string text = TransitionsAE::PresetMenuText(names);
  char* list = new (std::nothrow) char[text.size() + 1];
  if (list == nullptr) return 0;
  std::memcpy(list, text.c_str(), text.size() + 1);
  *out = list;
  return static_cast<int>(names.size()) + TransitionsAE::kPresetMenuExtraEntries;
}

PF_Err CAEHost::OnChangedParam(int index) {
  if (!m_bHasPresets) return PF_Err_NONE;
  PF_ParamDef* popup = ParamAt(TransitionsAE::kPresetsPosition);
  if (popup != nullptr && popup->param_type == PF_Param_POPUP) {
    const int separator = popup->u.pd.num_choices - 2;
    if (index == TransitionsAE::kPresetsPosition) {
      CEffectPreset preset;
      if (onPresetChanged(popup->u.pd.value - 1, &preset)) ApplyPreset(preset);
      // After a file entry the pop-up shows the separator line again.
      if (popup->u.pd.value > separator) ShowSeparator(*popup);
    } else if (index > TransitionsAE::kPresetsPosition && popup->u.pd.value != separator) {
      // A value edited by hand belongs to no preset.
      ShowSeparator(*popup);
    }
  }
  m_pOutData->out_flags |= PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER;
  return PF_Err_NONE;
}

void CAEHost::ShowSeparator(PF_ParamDef& popup) {
  popup.u.pd.value = popup.u.pd.num_choices - 2;
  popup.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
  UpdateParamUI(TransitionsAE::kPresetsPosition, popup);
}

void CAEHost::UpdateParamUI(int position, const PF_ParamDef& def) {
  AEFX_SuiteScoper<PF_ParamUtilsSuite2> utils(m_pInData, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2, m_pOutData);
  utils->PF_UpdateParamUI(m_pInData->effect_ref, position, &def);
}

void CAEHost::ApplyPreset(const CEffectPreset& preset) {
  for (size_t i = 0; i < preset.params.size() && i < m_nEffectParamCount; ++i) {
    EffectParam value = preset.params[i];
    if (value.type == kParamGroup || m_DeltaArray[i] == TransitionsAE::kNoHostPosition) continue;
    const int position = FirstEffectPosition() + m_DeltaArray[i];
    PF_ParamDef* def = ParamAt(position);
    if (def == nullptr) continue;
    if (IsAfterEffects()) {
      // After Effects takes the changed definitions of the command's array.
      if (SetAEParam(def, &value)) def->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
      continue;
    }
    // Premiere takes a changed value only through PF_UpdateParamUI.
    PF_ParamDef copy = *def;
    if (!SetAEParam(&copy, &value)) continue;
    copy.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    UpdateParamUI(position, copy);
  }
}

bool CAEHost::onPresetChanged(int choice, CEffectPreset* preset) {
  const int count = static_cast<int>(GetPresetCount(m_pEffect));
  if (!TransitionsAE::IsEffectsLinkLoaded() || m_pEffect == nullptr || preset == nullptr || choice < 0) return false;
  const bool singleDelivery = IsAfterEffects() || IsPremiereCS6andAbove();
  if (choice < count) {
    preset->params.clear();
    for (unsigned int j = 0; j < TransitionsAE::kMaxEffectParams; ++j) {
      EffectParamSetup setup{};
      if (!m_pEffect->EnumParam(j, &setup)) break;
      EffectParam value{};
      if (!m_pEffect->EnumPresetData(static_cast<unsigned int>(choice), j, &value)) break;
      value.type = setup.defaultValue.type;
      preset->AddParam(&value);
    }
    return !preset->params.empty();
  }
  if (choice == count + 1) return singleDelivery ? DoLoadPreset(preset) : LoadPresetOncePerDelivery(preset);
  if (choice == count + 2) {
    CAutoLock lock(singleDelivery ? nullptr : &CommonPresetLock);
    const bool secondDelivery = !singleDelivery && g_bFirstThread;
    if (!singleDelivery) g_bFirstThread = !g_bFirstThread;
    if (!secondDelivery) {
      CEffectPreset current = GetCurrentPreset();
      DoSavePreset(&current);
    }
  }
  return false;
}

bool CAEHost::LoadPresetOncePerDelivery(CEffectPreset* preset) {
  CAutoLock lock(&CommonPresetLock);
  if (g_bFirstThread) {
    g_bFirstThread = false;
    const bool held = !CommonPreset.params.empty();
    if (held) *preset = CommonPreset;
    CommonPreset.params.clear();
    return held;
  }
  g_bFirstThread = true;
  const bool loaded = DoLoadPreset(preset);
  CommonPreset.params.clear();
  if (loaded) CommonPreset = *preset;
  return loaded;
}

bool CAEHost::DoLoadPreset(CEffectPreset* preset) {
  ComSmartPtr<IPresetStore> store = OpenPresetStore(m_nEffectID);
  return store && preset != nullptr && store->Load(0, preset, 0) == 0;
}

bool CAEHost::DoSavePreset(CEffectPreset* preset) {
  ComSmartPtr<IPresetStore> store = OpenPresetStore(m_nEffectID);
  return store && preset != nullptr && store->Save(0, preset, 0) == 0;
}

CEffectPreset CAEHost::GetCurrentPreset() {
  CEffectPreset preset;
  SetPresetText(preset.familyName, g_szFamilyName);
  SetPresetText(preset.effectName, m_pEffect != nullptr ? m_pEffect->GetName() : nullptr);
  for (unsigned int i = 0; m_pEffect != nullptr && i < TransitionsAE::kMaxEffectParams; ++i) {
    EffectParamSetup setup{};
    if (!m_pEffect->EnumParam(i, &setup)) break;
    EffectParam value{};
    value.type = setup.defaultValue.type;
    if (GetParam(i, &value, static_cast<ParamType>(value.type))) preset.AddParam(&value);
  }
  return preset;
}

PF_Err CAEHost::UpdateParamsUI() {
  if (IsPremierePro()) GetCachedData(nullptr);
  return PF_Err_NONE;
}
