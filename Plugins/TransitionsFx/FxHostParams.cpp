// CFxTransitionsHostBase: the parameters an instance registers with the
// host, the effect's own and the common ones.
#include <algorithm>
#include <cstring>

#include "Plugins/TransitionsFx/FxHostBase.h"
#include "Plugins/TransitionsFx/ValueMapping.h"

namespace {

// The Options custom parameter is registered with this value. Nothing in this code reads it back.
constexpr char kOptionsDefault[] = "Dummy Value";
// The upper bound, 65535, of both the value range and the slider range of the hidden presetCount
// slider.
constexpr unsigned int kPresetCountLimit = 0xFFFF;

// Setup text fields may fill their whole size without a terminator. strnlen stops at `size`, so a
// 32-byte name that is fully used yields 32 characters.
std::string SetupText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

// Without an effect, nothing is registered and the result is false. Common parameters come first.
// The loop then enumerates until EnumParam fails. addParameterWithId's result is ignored, so an
// unsupported type is skipped while ids stay 1000 + i.
bool CFxTransitionsHostBase::addParameters() {
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  if (!effect) return false;
  addCommonParams();
  EffectParamSetup setup;
  for (unsigned int i = 0;; ++i) {
    // The setup is zeroed on each pass, so text from the previous parameter cannot carry into the
    // next one.
    std::memset(&setup, 0, sizeof setup);
    if (!effect->EnumParam(i, &setup)) break;
    EffectParam value = setup.defaultValue;
    // The default comes from factory preset 0 only when the effect has a preset and gives a value
    // for this index. Otherwise the setup's own default is used.
    if (effect->EnumPreset(0) != nullptr) {
      EffectParam preset{};
      if (effect->EnumPresetData(0, i, &preset)) value = preset;
    }
    addParameterWithId(static_cast<int>(i), &setup, &value);
  }
  return true;
}

void CFxTransitionsHostBase::addCommonParams() {
  auto* api = FxAPIFor<FxParameterCreationAPI>(m_apiManager);
  if (api == nullptr) return;
  // Options is visible only on Final Cut Pro 7. The 0u keeps both branches unsigned.
  const unsigned int customFlags = kFxParameterFlag_NOT_ANIMATABLE | kFxParameterFlag_CUSTOM_UI |
                                   kFxParameterFlag_NO_UNDO | (m_bHostIsFcp7 ? 0u : kFxParameterFlag_HIDDEN);
  api->addCustomParameterWithName("Options", kFxOptionsParamId, std::string(kOptionsDefault), customFlags);
  // The Info and Help toggles are hidden on Final Cut Pro 7 and shown on the other hosts.
  const unsigned int toggleFlags = m_bHostIsFcp7 ? kFxParameterFlag_HIDDEN : kFxParameterFlag_DEFAULT;
  api->addToggleButtonWithName("Info", kFxInfoParamId, false, toggleFlags);
  api->addToggleButtonWithName("Help", kFxHelpParamId, false, toggleFlags);
  // m_bFakeTransition must be set through enablePictureControl before addParameters runs, or this
  // parameter is never registered.
  if (m_bFakeTransition) api->addImageReferenceWithName("Transition to", g_nTransParamIdForFCPX, 0);
  if (enablePresets()) AddPresetParameters(api);
}

// Final Cut Pro 7 keeps the selected index as a double in a custom parameter, starting at 0. Other
// hosts get a pop-up of factory names plus three fixed entries. The hidden presetCount slider
// stores the list length, e.g. 4 presets give a count of 7.
void CFxTransitionsHostBase::AddPresetParameters(FxParameterCreationAPI* api) {
  if (m_bHostIsFcp7) {
    api->addCustomParameterWithName("Presets", kFxPresetViewParamId, 0.0,
                                    kFxParameterFlag_NOT_ANIMATABLE | kFxParameterFlag_NO_UNDO);
    return;
  }
  const std::vector<std::string> entries = getFCPXPresetListNames();
  const int count = static_cast<int>(entries.size());
  api->addPopupMenuWithName("Presets", kFxPresetPopupParamId, 0, entries, kFxParameterFlag_NOT_ANIMATABLE);
  api->addIntSliderWithName("presetCount", kFxPresetCountParamId, count, 0, kPresetCountLimit, 0, kPresetCountLimit,
                            1, kFxParameterFlag_HIDDEN);
}

bool CFxTransitionsHostBase::addParameterWithId(int index, const EffectParamSetup* setup,
                                                const EffectParam* defaultValue) {
  auto* api = FxAPIFor<FxParameterCreationAPI>(m_apiManager);
  if (api == nullptr || setup == nullptr || defaultValue == nullptr) return false;
  // Effect parameter 3, for example, becomes id 1003.
  const FxParameterId id = kFxFirstEffectParamId + static_cast<FxParameterId>(index);
  const std::string name = SetupText(setup->name, sizeof setup->name);
  // The type comes from the setup's default, not from the passed value.
  switch (setup->defaultValue.type) {
    case kParamPoint:
      return api->addPointParameterWithName(name, id, ParamFloat(*defaultValue, 0), ParamFloat(*defaultValue, 1), 0);
    case kParamPopup:
      return api->addPopupMenuWithName(name, id, ParamInt(*defaultValue), getMenuItemsFromParamSetup(setup),
                                       kFxParameterFlag_NOT_ANIMATABLE);
    case kParamSlider: {
      const TransitionsFx::SliderRange range = TransitionsFx::HostSliderRange(*setup);
      // The default is clamped into 0..1 before HostSliderValue maps it into the host range, so
      // 1.5 is treated as 1.
      const double t = std::clamp(static_cast<double>(ParamFloat(*defaultValue)), 0.0, 1.0);
      const double value = TransitionsFx::HostSliderValue(range, t);
      if (setup->isAngle) return api->addAngleSliderWithName(name, id, value, range.low, range.high, 0);
      // The slider's bounds equal the value bounds, with a step of 0.1.
      return api->addFloatSliderWithName(name, id, value, range.low, range.high, range.low, range.high, 0.1, 0);
    }
    case kParamColor: {
      double red, green, blue;
      TransitionsFx::UnpackColor(ParamInt(*defaultValue), &red, &green, &blue);
      return api->addColorParameterWithName(name, id, red, green, blue, 0);
    }
    case kParamCheckbox:
      return api->addToggleButtonWithName(name, id, defaultValue->data[0] != 0, kFxParameterFlag_NOT_ANIMATABLE);
    case kParamGroup:
      // Where the host lacks group support, group markers fail and their members are added without
      // nesting. An entry with groupEnd set closes the open subgroup.
      if (!m_bUseGroups) return false;
      if (setup->groupEnd) return api->endParameterSubGroup();
      return api->startParameterSubGroup(name, id, 0);
    default:
      return false;
  }
}

std::vector<std::string> CFxTransitionsHostBase::getMenuItemsFromParamSetup(const EffectParamSetup* setup) {
  std::vector<std::string> items;
  // A negative count gives an empty list. Each item is cut at kPopupItemSize.
  const int count = std::clamp(setup->itemCount, 0, kMaxPopupItems);
  items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back(SetupText(setup->items[i], kPopupItemSize));
  return items;
}
