// CAEHost: the host's parameter list, laid out at PF_Cmd_PARAMS_SETUP, and
// where each effect parameter sits in it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/HostPositions.h"
#include "Plugins/TransitionsAE/NameText.h"

namespace {

using TransitionsAE::EffectParamSlot;

constexpr PF_ParamFlags kEffectParamFlags = PF_ParamFlag_START_COLLAPSED;
constexpr PF_ParamFlags kPresetsParamFlags =
    PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_CANNOT_INTERP | PF_ParamFlag_SUPERVISE;
static_assert(kPresetsParamFlags == 0x46);

constexpr A_short kOptionsWidthAfterEffects = 201;
constexpr A_short kOptionsWidthPremiere = 237;
constexpr A_short kOptionsHeight = 20;

// A point default: the fraction as a whole percent (the fraction cut off), in
// 16.16 fixed point. Values that are not finite or out of range are bounded.
PF_Fixed PercentFixed(float fraction) {
  double percent = std::isfinite(fraction) ? std::trunc(static_cast<double>(fraction) * 100.0) : 0.0;
  percent = std::fmin(std::fmax(percent, -32768.0), 32767.0);
  return static_cast<PF_Fixed>(percent) * PF_Fixed_ONE;
}

void SetPoint(PF_ParamDef& def, const EffectParam& value, bool restrict) {
  def.param_type = PF_Param_POINT;
  def.u.td.x_dephault = def.u.td.x_value = PercentFixed(ParamFloat(value, 0));
  def.u.td.y_dephault = def.u.td.y_value = PercentFixed(ParamFloat(value, 1));
  def.u.td.restrict_bounds = restrict ? 1 : 0;
}

// The joined names stay in `names` while the host copies them.
void SetPopup(PF_ParamDef& def, const EffectParamSetup& setup, char (&names)[1024]) {
  std::vector<std::string> items;
  const int count = setup.itemCount < 0 ? 0 : std::min(setup.itemCount, kMaxPopupItems);
  for (int i = 0; i < count; ++i) {
    items.push_back(TransitionsAE::CutName(setup.items[i], kPopupItemSize, TransitionsAE::kMaxChoiceNameLength));
  }
  const TransitionsAE::JoinedChoices joined = TransitionsAE::JoinChoiceNames(items);
  std::memcpy(names, joined.text.c_str(), joined.text.size() + 1);
  def.param_type = PF_Param_POPUP;
  def.u.pd.num_choices = static_cast<A_short>(joined.choices);
  const int value = joined.cut ? 1 : ParamInt(setup.defaultValue) + 1;
  def.u.pd.value = value;
  def.u.pd.dephault = static_cast<A_short>(value);
  def.u.pd.u.namesptr = names;
}

void SetFloatSlider(PF_ParamDef& def, const EffectParamSetup& setup) {
  def.param_type = PF_Param_FLOAT_SLIDER;
  const double value =
      setup.minValue + (static_cast<double>(setup.maxValue) - setup.minValue) * ParamFloat(setup.defaultValue);
  def.u.fs_d.value = value;
  def.u.fs_d.dephault = static_cast<PF_FpShort>(value);
  def.u.fs_d.valid_min = def.u.fs_d.slider_min = setup.minValue;
  def.u.fs_d.valid_max = def.u.fs_d.slider_max = setup.maxValue;
  def.u.fs_d.precision = 2;
  def.u.fs_d.display_flags = 0;
  def.u.fs_d.curve_tolerance = 0.05f;
}

PF_Pixel ColorPixel(const EffectParam& value) {
  // 0x00BBGGRR: red in the low byte.
  return PF_Pixel{255, value.data[0], value.data[1], value.data[2]};
}

}  // namespace

PF_ParamDef* CAEHost::ParamAt(int position) const {
  if (m_ppParams == nullptr || m_pInData == nullptr || position < 0 || position >= m_pInData->num_params) {
    return nullptr;
  }
  return m_ppParams[position];
}

void CAEHost::InitDeltaArray() {
  std::memset(m_DeltaArray, TransitionsAE::kNoHostPosition, sizeof m_DeltaArray);
  const std::vector<EffectParamSlot> slots = TransitionsAE::ReadParamLayout(m_pEffect);
  m_nEffectParamCount = static_cast<unsigned int>(slots.size());
  m_nShownParamCount = TransitionsAE::ShownCount(slots);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].shown) m_DeltaArray[i] = static_cast<unsigned char>(slots[i].offset);
    if (slots[i].setup.defaultValue.type == kParamPoint) m_bHasPointParam = true;
  }
}

int CAEHost::GetSecondInputParamID(IVideoEffect* effect) {
  // "Input" follows the effect parameters that have a host position.
  return FirstEffectPosition() + static_cast<int>(TransitionsAE::ShownCount(TransitionsAE::ReadParamLayout(effect)));
}

PF_Err CAEHost::AddParam(PF_ParamDef& def) {
  if (m_pInData->inter.add_param == nullptr) return PF_Err_INVALID_CALLBACK;
  return m_pInData->inter.add_param(m_pInData->effect_ref, -1, &def);
}

void CAEHost::CopyName(PF_ParamDef& def, const char* name) {
  const std::string cut = TransitionsAE::CutName(name, sizeof(EffectParamSetup::name), TransitionsAE::kMaxHostNameLength);
  const PF_UtilCallbacks* utils = m_pInData->utils;
  if (utils != nullptr && utils->ansi.strcpy != nullptr) {
    utils->ansi.strcpy(def.name, cut.c_str());
  } else {
    std::memcpy(def.name, cut.c_str(), cut.size() + 1);
  }
}

PF_Err CAEHost::ParamsSetup(IVideoEffect* effect) {
  AddBtnStripControl();
  if (m_bHasPresets) {
    const PF_Err err = AddPresetsPopup(effect);
    if (err != PF_Err_NONE) return err;
  }
  std::vector<EffectParamSlot> slots = TransitionsAE::ReadParamLayout(effect);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].shown) continue;
    // With presets, the first preset's value is the parameter's default.
    EffectParam first{};
    if (effect->EnumPresetData(0, static_cast<unsigned int>(i), &first) &&
        first.type == slots[i].setup.defaultValue.type) {
      slots[i].setup.defaultValue = first;
    }
    const PF_Err err = AddEffectParam(slots[i]);
    if (err != PF_Err_NONE) return err;
  }

  const int shown = static_cast<int>(TransitionsAE::ShownCount(slots));
  const int presets = m_bHasPresets ? 1 : 0;
  if (m_bIsTransition) {
    PF_ParamDef input{};
    input.uu.id = FirstEffectPosition() + shown;
    input.param_type = PF_Param_LAYER;
    input.u.ld.dephault = PF_LayerDefault_NONE;
    CopyName(input, "Input");
    const PF_Err err = AddParam(input);
    if (err != PF_Err_NONE) return err;
    m_pOutData->num_params = shown + presets + 3;
  } else {
    // Premiere is told one fewer: it does not count the layer the effect is on.
    m_pOutData->num_params = shown + presets + (IsAfterEffects() ? 2 : 1);
  }
  return PF_Err_NONE;
}

PF_Err CAEHost::AddEffectParam(const EffectParamSlot& slot) {
  PF_ParamDef def{};
  def.uu.id = FirstEffectPosition() + static_cast<int>(slot.offset);
  def.flags = kEffectParamFlags | (m_bHasPresets ? PF_ParamFlag_SUPERVISE : 0);
  const EffectParamSetup& setup = slot.setup;
  char popupNames[1024] = {};
  switch (setup.defaultValue.type) {
    case kParamPoint:
      SetPoint(def, setup.defaultValue, (m_pEffect->GetCaps() & kEffectCapFreePoints) == 0);
      break;
    case kParamPopup:
      SetPopup(def, setup, popupNames);
      break;
    case kParamSlider:
      SetFloatSlider(def, setup);
      break;
    case kParamColor:
      def.param_type = PF_Param_COLOR;
      def.u.cd.value = def.u.cd.dephault = ColorPixel(setup.defaultValue);
      if (IsAfterEffects()) def.flags |= PF_ParamFlag_CANNOT_TIME_VARY;
      break;
    case kParamCheckbox:
      def.param_type = PF_Param_CHECKBOX;
      def.u.bd.value = def.u.bd.dephault = setup.defaultValue.data[0];
      def.u.bd.u.nameptr = "";
      break;
    default:  // a shown group: a start, or an end closing an open start
      if (TransitionsAE::IsGroupEnd(setup)) {
        // An end carries the id of the start it closes, and no name.
        def.param_type = PF_Param_GROUP_END;
        def.uu.id = FirstEffectPosition() + static_cast<int>(slot.groupOffset);
        return AddParam(def);
      }
      def.param_type = PF_Param_GROUP_START;
      break;
  }
  CopyName(def, setup.name);
  return AddParam(def);
}

PF_Err CAEHost::AddBtnStripControl() {
  PF_ParamDef def{};
  const PF_Err arbErr = CreateDefaultArb(&def.u.arb_d.dephault);
  def.uu.id = TransitionsAE::kOptionsParamId;
  CopyName(def, "Options");
  def.param_type = PF_Param_ARBITRARY_DATA;
  def.ui_flags = PF_PUI_CONTROL | (IsPremierePro() ? PF_PUI_STD_CONTROL_ONLY : 0);
  def.ui_width = IsAfterEffects() ? kOptionsWidthAfterEffects : kOptionsWidthPremiere;
  def.ui_height = kOptionsHeight;
  def.flags = 0;
  def.u.arb_d.id = TransitionsAE::kOptionsParamId;
  def.u.arb_d.value = nullptr;
  def.u.arb_d.refconPV = TransitionsAE::StripRefcon();
  const PF_Err err = AddParam(def);
  if (err != PF_Err_NONE) return err;
  if (arbErr != PF_Err_NONE) return arbErr;
  if (m_pInData->inter.register_ui != nullptr) {
    PF_CustomUIInfo info{};
    info.events = PF_CustomEFlag_EFFECT;
    m_pInData->inter.register_ui(m_pInData->effect_ref, &info);
  }
  return PF_Err_NONE;
}

PF_Err CAEHost::AddPresetsPopup(IVideoEffect* effect) {
  char* list = nullptr;
  const int entries = GetPresetList(effect, &list);
  if (list == nullptr) return PF_Err_OUT_OF_MEMORY;
  std::unique_ptr<char[]> owner(list);
  PF_ParamDef def{};
  def.uu.id = TransitionsAE::kPresetsParamId;
  CopyName(def, "Presets");
  def.param_type = PF_Param_POPUP;
  def.ui_flags = IsPremierePro() ? PF_PUI_STD_CONTROL_ONLY : PF_PUI_NONE;
  def.flags = kPresetsParamFlags;
  def.u.pd.num_choices = static_cast<A_short>(entries);
  def.u.pd.value = 0;
  def.u.pd.dephault = 0;
  def.u.pd.u.namesptr = list;
  return AddParam(def);
}
