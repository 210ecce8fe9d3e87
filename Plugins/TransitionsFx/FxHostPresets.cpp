// CFxTransitionsHostBase: factory presets (the pop-up of hosts without
// custom views, the preset list view of the others) and user presets
// through the plug-in manager's preset store.
#include <cstdio>
#include <cstring>

#include "Contract/EffectPreset.h"
#include "HostSDK/FxPlug/FxHostServicesAPI.h"
#include "HostSDK/FxPlug/FxParameterRetrievalAPI.h"
#include "HostSDK/FxPlug/FxParameterSettingAPI.h"
#include "Plugins/TransitionsFx/FxHostBase.h"
#include "Plugins/TransitionsFx/ParamConvert.h"

namespace {

// Applying a factory preset is bracketed in an undo group with this name, so it undoes as one
// step.
constexpr char kApplyPresetUndoName[] = "Apply preset";
// The entries after the factory presets: "None", "Save preset...", "Load preset...".
constexpr int kNoneFromEnd = 3;
// Offsets from presetCount. With a count of 7: None is at 4, Save at 5 and Load at 6.
constexpr int kSaveFromEnd = 2;
constexpr int kLoadFromEnd = 1;

bool OccursElsewhere(const std::vector<std::string>& names, size_t index) {
  for (size_t j = 0; j < names.size(); ++j) {
    if (j != index && names[j] == names[index]) return true;
  }
  return false;
}

// Copies `text` into a preset name field, cut to the field's size less its terminator.
void CopyPresetName(char (&field)[CEffectPreset::kNameSize], const char* text) {
  // The snprintf bound is sizeof field, kNameSize. A null text is written as an empty name.
  std::snprintf(field, sizeof field, "%s", text != nullptr ? text : "");
}

}  // namespace

// Names are listed until EnumPreset returns null. Example: "Soft", "Soft", "Soft" become "Soft ",
// "Soft  ", "Soft".
std::vector<std::string> CFxTransitionsHostBase::getPresetListNames() {
  std::vector<std::string> names;
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  if (!effect) return names;
  for (unsigned int i = 0; const char* name = effect->EnumPreset(i); ++i) names.emplace_back(name);
  // A name that another entry also has gets a trailing space, as often as it
  // takes, so that the user can tell the entries apart; the last of equal
  // names keeps its own.
  for (size_t i = 0; i < names.size(); ++i) {
    while (OccursElsewhere(names, i)) names[i] += ' ';
  }
  return names;
}

// The three fixed entries always follow the factory names in this order. The kNoneFromEnd offsets
// and the stored presetCount both depend on it.
std::vector<std::string> CFxTransitionsHostBase::getFCPXPresetListNames() {
  std::vector<std::string> names = getPresetListNames();
  names.insert(names.end(), {"None", "Save preset...", "Load preset..."});
  return names;
}

// Each value of preset `index` is written at time 0. Its id is added to m_ParamsToIgnore so
// parameterChanged keeps the selection. A negative or unknown index writes nothing, but an undo
// group that was opened is still closed.
void CFxTransitionsHostBase::activatePreset(int index) {
  auto* undo = FxAPIFor<FxUndoAPI>(m_apiManager);
  const bool grouped = undo != nullptr && undo->startUndoGroup(kApplyPresetUndoName);
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  if (effect && index >= 0 && effect->EnumPreset(static_cast<unsigned int>(index)) != nullptr) {
    CParamConvert convert(effect.Get(), m_apiManager, m_bFlipped);
    EffectParam value{};
    for (unsigned int i = 0; effect->EnumPresetData(static_cast<unsigned int>(index), i, &value); ++i) {
      convert.SetHostParamFromEffect(static_cast<int>(i), &value, 0);
      m_ParamsToIgnore.insert(static_cast<int>(kFxFirstEffectParamId + i));
    }
  }
  if (grouped) undo->endUndoGroup();
}

// Work happens inside startAction/endAction. An effect is created only when a preset store exists.
// Values are read at the action's current time, and a value the converter fails to read is left
// out. The selection is cleared afterwards in every case.
void CFxTransitionsHostBase::onPresetSave() {
  auto* action = FxAPIFor<FxCustomParameterActionAPI>(m_apiManager);
  IZoetra2* manager = Manager();
  if (action == nullptr || manager == nullptr) return;
  action->startAction(this);
  ComSmartPtr<IPresetStore> store(manager->GetPresetStore(getFamilyName(), static_cast<unsigned int>(getEffectId())));
  ComSmartPtr<IVideoEffect> effect = store ? CreateEffect() : ComSmartPtr<IVideoEffect>();
  if (effect) {
    CParamConvert convert(effect.Get(), m_apiManager, m_bFlipped);
    CEffectPreset preset;
    CopyPresetName(preset.familyName, getFamilyName());
    CopyPresetName(preset.effectName, effect->GetName());
    EffectParamSetup setup;
    // The comma expression zeroes the setup before each EnumParam call. The loop ends at the first
    // index the effect doesn't know.
    for (unsigned int i = 0; std::memset(&setup, 0, sizeof setup), effect->EnumParam(i, &setup); ++i) {
      EffectParam value{};
      if (convert.SetEffectParamFromHost(&value, static_cast<int>(i), action->currentTime())) preset.AddParam(&value);
    }
    store->Save(0, &preset, 0);
  }
  action->endAction(this);
  clearPresetSelection();
}

// A Load result of 0 is taken as success. Value k goes to effect parameter k at time 0. No ids are
// added to m_ParamsToIgnore, so on hosts without custom views each write's notice schedules a
// clearing of the pop-up.
void CFxTransitionsHostBase::onPresetLoad() {
  auto* action = FxAPIFor<FxCustomParameterActionAPI>(m_apiManager);
  IZoetra2* manager = Manager();
  if (action == nullptr || manager == nullptr) return;
  action->startAction(this);
  ComSmartPtr<IPresetStore> store(manager->GetPresetStore(getFamilyName(), static_cast<unsigned int>(getEffectId())));
  CEffectPreset preset;
  if (store && store->Load(0, &preset, 0) == 0) {
    ComSmartPtr<IVideoEffect> effect = CreateEffect();
    CParamConvert convert(effect.Get(), m_apiManager, m_bFlipped);
    for (size_t k = 0; k < preset.params.size(); ++k) {
      convert.SetHostParamFromEffect(static_cast<int>(k), &preset.params[k], 0);
    }
  }
  action->endAction(this);
  clearPresetSelection();
}

// ---- hosts without custom views: the "Presets" pop-up ----

void CFxTransitionsHostBase::OnPresetPopupChanged() {
  auto* api = FxAPIFor<FxParameterRetrievalAPI>(m_apiManager);
  int count = 0;
  int chosen = 0;
  // The handler leaves when either read fails, since the trailing entries can't be located without
  // the count.
  if (api == nullptr || !api->getIntValue(&count, kFxPresetCountParamId, 0) ||
      !api->getIntValue(&chosen, kFxPresetPopupParamId, 0)) {
    return;
  }
  // With a count of 7: choices 0–3 apply a preset after the notice returns. Choice 5 saves at
  // once, 6 loads later, and 4 only resets.
  if (chosen < count - kNoneFromEnd) {
    PerformAfterDelayZero([this, chosen] { activatePreset(chosen); });
    return;
  }
  if (chosen == count - kSaveFromEnd) onPresetSave();
  if (chosen == count - kLoadFromEnd) PerformAfterDelayZero([this] { onPresetLoad(); });
  // Every non-preset choice is deferred back to None, so the pop-up does not stay on Save or Load.
  PerformAfterDelayZero([this, count] { setIntParam(kFxPresetPopupParamId, count - kNoneFromEnd, 0.0); });
}

// Selects None by index, count − 3, at time 0. Nothing is written if either API is missing or the
// count can't be read.
void CFxTransitionsHostBase::clearPresetSelectionFCPX() {
  auto* read = FxAPIFor<FxParameterRetrievalAPI>(m_apiManager);
  auto* write = FxAPIFor<FxParameterSettingAPI>(m_apiManager);
  int count = 0;
  if (read == nullptr || write == nullptr || !read->getIntValue(&count, kFxPresetCountParamId, 0)) return;
  write->setIntValue(count - kNoneFromEnd, kFxPresetPopupParamId, 0);
}

// ---- hosts with custom views: the preset list view ----

NSPopUpButton* CFxTransitionsHostBase::PresetPopup() {
  // Null until createPresetListView has filled m_pPresetView, or when the tagged subview is not a
  // pop-up.
  NSView* view = m_pPresetView ? m_pPresetView->viewWithTag(static_cast<int>(kFxPresetViewParamId)) : nullptr;
  return view != nullptr ? view->asPopUpButton() : nullptr;
}

// The preset is applied and its index stored as the custom value inside one action. An index
// without a factory preset writes no values but is still stored.
void CFxTransitionsHostBase::onPresetList(NSPopUpButton* sender) {
  auto* action = FxAPIFor<FxCustomParameterActionAPI>(m_apiManager);
  if (action == nullptr || sender == nullptr) return;
  action->startAction(this);
  const int index = sender->indexOfSelectedItem();
  activatePreset(index);
  if (auto* write = FxAPIFor<FxParameterSettingAPI>(m_apiManager)) {
    write->setCustomParameterValue(static_cast<double>(index), kFxPresetViewParamId);
  }
  action->endAction(this);
}

void CFxTransitionsHostBase::OnPresetViewChanged() {
  auto* read = FxAPIFor<FxParameterRetrievalAPI>(m_apiManager);
  NSPopUpButton* popup = PresetPopup();
  FxCustomParameterValue value;
  // Only a double value is accepted. The cast truncates it toward zero.
  if (read == nullptr || popup == nullptr || !read->getCustomParameterValue(&value, kFxPresetViewParamId)) return;
  const double* number = std::get_if<double>(&value);
  if (number == nullptr) return;
  const int index = static_cast<int>(*number);
  // The view is moved to match the stored value, and then that preset is applied again.
  popup->selectItemAtIndex(index);
  activatePreset(index);
}

void CFxTransitionsHostBase::clearPresetSelection() {
  NSPopUpButton* popup = PresetPopup();
  if (popup == nullptr) return;
  // kFxNonePresetTag (2001) is selected by tag. Its index is then stored, so the custom value
  // matches what the view shows.
  popup->selectItemWithTag(kFxNonePresetTag);
  if (auto* write = FxAPIFor<FxParameterSettingAPI>(m_apiManager)) {
    write->setCustomParameterValue(static_cast<double>(popup->indexOfSelectedItem()), kFxPresetViewParamId);
  }
}
