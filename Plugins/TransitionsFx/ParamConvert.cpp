/*
 * Converts one parameter at a time between the effect's EffectParam and the FxPlug parameter
 * kFxFirstEffectParamId + index. Both directions start with Describe, which zeroes the setup and
 * asks the effect for its description. The type of the description's default value, not the
 * caller's, picks the branch and is written into value->type. Points are mirrored in y unless
 * flipped, sliders go through the ValueMapping range helpers, and colours are packed into one int.
 */
#include "Plugins/TransitionsFx/ParamConvert.h"

#include <algorithm>
#include <cstring>

#include "HostSDK/FxPlug/FxParameterRetrievalAPI.h"
#include "HostSDK/FxPlug/FxParameterSettingAPI.h"
#include "Plugins/TransitionsFx/FxHostBase.h"
#include "Plugins/TransitionsFx/ValueMapping.h"

namespace {

// Floats sit in 4-byte slots of data, so slot 1 starts at byte 4; memcpy copies the bytes without
// punning the type through a cast.
void StoreFloat(EffectParam* value, int slot, float f) { std::memcpy(value->data + 4 * slot, &f, sizeof f); }
void StoreInt(EffectParam* value, int32_t i) { std::memcpy(value->data, &i, sizeof i); }

}  // namespace

CParamConvert::CParamConvert(IVideoEffect* effect, FxAPIManager* apiManager, bool flipped)
    : m_pEffect(effect), m_apiManager(apiManager), m_bFlipped(flipped) {
  if (m_pEffect != nullptr) m_pEffect->AddRef();
}

CParamConvert::~CParamConvert() {
  if (m_pEffect != nullptr) m_pEffect->Release();
}

bool CParamConvert::Describe(int index, EffectParamSetup* setup) {
  std::memset(setup, 0, sizeof *setup);
  // A negative index is refused before the cast, so -1 cannot turn into a huge unsigned index.
  return m_pEffect != nullptr && index >= 0 && m_pEffect->EnumParam(static_cast<unsigned int>(index), setup);
}

bool CParamConvert::SetHostParamFromEffect(int index, EffectParam* value, double time) {
  EffectParamSetup setup;
  if (value == nullptr || !Describe(index, &setup)) return false;
  auto* api = FxAPIFor<FxParameterSettingAPI>(m_apiManager);
  if (api == nullptr) return false;
  value->type = setup.defaultValue.type;
  const FxParameterId id = kFxFirstEffectParamId + static_cast<FxParameterId>(index);
  switch (value->type) {
    case kParamPoint: {
      const double x = ParamFloat(*value, 0);
      const double y = ParamFloat(*value, 1);
      api->setXValue(0.5, 0.5, id, time);
      // Unflipped hosts get y mirrored: an effect y of 0.25 is written as 0.75.
      return api->setXValue(x, m_bFlipped ? y : 1 - y, id, time);
    }
    case kParamPopup:
      api->setIntValue(0, id, time);
      return api->setIntValue(ParamInt(*value), id, time);
    case kParamSlider: {
      api->setFloatValue(0.0, id, time);
      const TransitionsFx::SliderRange range = TransitionsFx::HostSliderRange(setup);
      // The effect's 0..1 value is stretched over the host range: an angle slider of 0 to 90 gives
      // 0..pi/2, so 0.5 writes pi/4.
      return api->setFloatValue(TransitionsFx::HostSliderValue(range, ParamFloat(*value)), id, time);
    }
    case kParamColor: {
      double red, green, blue;
      TransitionsFx::UnpackColor(ParamInt(*value), &red, &green, &blue);
      api->setRedValue(0, 0, 0, id, time);
      return api->setRedValue(red, green, blue, id, time);
    }
    case kParamCheckbox:
      api->setBoolValue(false, id, time);
      // Any nonzero first byte counts as on.
      return api->setBoolValue(value->data[0] != 0, id, time);
    case kParamGroup:
      return true;
    default:
      return false;
  }
}

bool CParamConvert::SetEffectParamFromHost(EffectParam* value, int index, double time) {
  EffectParamSetup setup;
  if (value == nullptr || m_apiManager == nullptr || !Describe(index, &setup)) return false;
  value->type = setup.defaultValue.type;
  auto* api = FxAPIFor<FxParameterRetrievalAPI>(m_apiManager);
  if (api == nullptr) return false;
  const FxParameterId id = kFxFirstEffectParamId + static_cast<FxParameterId>(index);
  switch (value->type) {
    case kParamPoint: {
      double x = 0, y = 0;
      api->getXValue(&x, &y, id, time);
      if (!m_bFlipped) y = 1 - y;
      // Describe succeeded, so m_pEffect is non-null here. Without the free-points cap both
      // coordinates are clamped into 0..1, so an x of 1.3 becomes 1.
      if ((m_pEffect->GetCaps() & kEffectCapFreePoints) == 0) {
        x = std::clamp(x, 0.0, 1.0);
        y = std::clamp(y, 0.0, 1.0);
      }
      StoreFloat(value, 0, static_cast<float>(x));
      StoreFloat(value, 1, static_cast<float>(y));
      return true;
    }
    case kParamPopup: {
      int choice = 0;
      api->getIntValue(&choice, id, time);
      StoreInt(value, choice);
      return true;
    }
    case kParamSlider: {
      double v = 0;
      api->getFloatValue(&v, id, time);
      const TransitionsFx::SliderRange range = TransitionsFx::HostSliderRange(setup);
      // This is the inverse of HostSliderValue: pi/4 in a 0..pi/2 range reads back as 0.5, and a
      // range whose min equals its max gives 0.
      StoreFloat(value, 0, static_cast<float>(TransitionsFx::NormalisedSliderValue(range, v)));
      return true;
    }
    case kParamColor: {
      double red = 0, green = 0, blue = 0;
      api->getRedValue(&red, &green, &blue, id, time);
      StoreInt(value, TransitionsFx::PackColor(red, green, blue));
      return true;
    }
    case kParamCheckbox: {
      bool on = false;
      api->getBoolValue(&on, id, time);
      // The whole buffer is cleared so that the bytes past the flag hold no earlier value.
      std::memset(value->data, 0, sizeof value->data);
      value->data[0] = on ? 1 : 0;
      return true;
    }
    case kParamGroup:
      return true;
    default:
      return false;
  }
}
