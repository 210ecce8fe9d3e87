// CAEHost: parameter values between the host's definitions and the effect's
// records, both ways.
//
// Point values are positions in the layer in 16.16 fixed point; the effect
// sees fractions of the frame. Where the layer's origin was moved by an
// earlier effect, no correction is made: SetAEParam could not undo it, and
// the round trip of a value through a preset must give the value back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Plugins/TransitionsAE/AEHost.h"

namespace {

bool MatchesHostType(uint32_t type, PF_ParamType hostType) {
  switch (type) {
    case kParamPoint:
      return hostType == PF_Param_POINT;
    case kParamPopup:
      return hostType == PF_Param_POPUP;
    case kParamSlider:
      return hostType == PF_Param_FLOAT_SLIDER;
    case kParamColor:
      return hostType == PF_Param_COLOR;
    case kParamCheckbox:
      return hostType == PF_Param_CHECKBOX;
    case kParamGroup:
      return hostType == PF_Param_GROUP_START || hostType == PF_Param_GROUP_END;
    default:
      return false;
  }
}

// Truncates towards zero; values that are not finite or out of range are bounded.
PF_Fixed ToFixed(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<PF_Fixed>(std::fmin(std::fmax(value, -2147483648.0), 2147483647.0));
}

// num / den of a scale, 1 when either is not given.
double ScaleFactor(const PF_RationalScale& scale) {
  return scale.num == 0 || scale.den == 0 ? 1.0 : static_cast<double>(scale.num) / scale.den;
}

void WriteFloats(EffectParam* value, float x, float y) {
  std::memcpy(value->data, &x, sizeof x);
  std::memcpy(value->data + 4, &y, sizeof y);
}

void WriteInt(EffectParam* value, int32_t number) { std::memcpy(value->data, &number, sizeof number); }

constexpr double kFixedOne = PF_Fixed_ONE;

}  // namespace

bool CAEHost::GetParam(unsigned int index, EffectParam* value, ParamType type) {
  if (value == nullptr || index >= m_nEffectParamCount) return false;
  // A parameter without a host position has no value to read.
  if (m_DeltaArray[index] == TransitionsAE::kNoHostPosition) return true;
  const int position = FirstEffectPosition() + m_DeltaArray[index];
  if (!IsAfterEffects()) {
    const PF_ParamDef* def = ParamAt(position);
    return def != nullptr && ReadHostValue(*def, value, type);
  }
  if (m_pInData == nullptr || m_pInData->inter.checkout_param == nullptr) return false;
  PF_ParamDef def{};
  if (m_pInData->inter.checkout_param(m_pInData->effect_ref, position, m_pInData->current_time, m_pInData->time_step,
                                      m_pInData->time_scale, &def) != PF_Err_NONE) {
    return false;
  }
  const bool read = ReadHostValue(def, value, type);
  if (m_pInData->inter.checkin_param != nullptr) m_pInData->inter.checkin_param(m_pInData->effect_ref, &def);
  return read;
}

bool CAEHost::ReadHostValue(const PF_ParamDef& def, EffectParam* value, ParamType type) {
  if (!MatchesHostType(type, def.param_type)) return false;
  switch (type) {
    case kParamPoint: {
      double width = 0;
      double height = 0;
      double scaleX = 1;
      double scaleY = 1;
      const PF_ParamDef* layer = ParamAt(0);
      if (IsPremiereCS4andAbove()) {
        width = layer != nullptr ? layer->u.ld.width : 0;
        height = layer != nullptr ? layer->u.ld.height : 0;
        if ((width <= 0 || height <= 0) && m_nCachedWidth > 0 && m_nCachedHeight > 0) {
          width = m_nCachedWidth;
          height = m_nCachedHeight;
        }
      } else {
        width = m_pInData->width;
        height = m_pInData->height;
        scaleX = ScaleFactor(m_pInData->downsample_x);
        scaleY = ScaleFactor(m_pInData->downsample_y);
      }
      if (width <= 0 || height <= 0) return true;
      double x = def.u.td.x_value / scaleX / (width * kFixedOne);
      double y = def.u.td.y_value / scaleY / (height * kFixedOne);
      if (m_pEffect == nullptr || (m_pEffect->GetCaps() & kEffectCapFreePoints) == 0) {
        x = std::fmin(std::fmax(x, 0.0), 1.0);
        y = std::fmin(std::fmax(y, 0.0), 1.0);
      }
      WriteFloats(value, static_cast<float>(x), static_cast<float>(y));
      return true;
    }
    case kParamPopup:
      WriteInt(value, def.u.pd.value > 1 ? def.u.pd.value - 1 : 0);
      return true;
    case kParamSlider: {
      const double range = static_cast<double>(def.u.fs_d.slider_max) - def.u.fs_d.slider_min;
      if (range != 0) WriteFloats(value, static_cast<float>((def.u.fs_d.value - def.u.fs_d.slider_min) / range), 0);
      return true;
    }
    case kParamColor:
      WriteInt(value, def.u.cd.value.red | def.u.cd.value.green << 8 | def.u.cd.value.blue << 16);
      return true;
    case kParamCheckbox:
      value->data[0] = def.u.bd.value != 0 ? 1 : 0;
      return true;
    default:
      return true;
  }
}

bool CAEHost::SetAEParam(PF_ParamDef* def, EffectParam* value) {
  if (def == nullptr || value == nullptr || m_pInData == nullptr) return false;
  if (!MatchesHostType(value->type, def->param_type)) return false;
  switch (value->type) {
    case kParamPoint: {
      CG_ArbData size{0, 0};
      const bool cached = IsPremiereCS4andAbove() && GetCachedData(&size) == PF_Err_NONE && size.width > 0 &&
                          size.height > 0;
      const int width = cached ? size.width : m_pInData->width;
      const int height = cached ? size.height : m_pInData->height;
      if (width <= 0 || height <= 0) return true;
      double x = m_pInData->width * kFixedOne * ParamFloat(*value, 0);
      double y = m_pInData->height * kFixedOne * ParamFloat(*value, 1);
      if (!IsAfterEffects() && (!cached || IsPremiereCCandAbove())) {
        x *= ScaleFactor(m_pInData->downsample_x);
        y *= ScaleFactor(m_pInData->downsample_y);
      }
      def->u.td.x_value = ToFixed(x + 0.5);
      def->u.td.y_value = ToFixed(y + 0.5);
      return true;
    }
    case kParamPopup:
      def->u.pd.value = static_cast<A_long>(std::min<int64_t>(static_cast<int64_t>(ParamInt(*value)) + 1, INT32_MAX));
      return true;
    case kParamSlider:
      def->u.fs_d.value =
          def->u.fs_d.slider_min + ParamFloat(*value) * (static_cast<double>(def->u.fs_d.slider_max) - def->u.fs_d.slider_min);
      return true;
    case kParamColor:
      def->u.cd.value.red = value->data[0];
      def->u.cd.value.green = value->data[1];
      def->u.cd.value.blue = value->data[2];
      return true;
    case kParamCheckbox:
      def->u.bd.value = value->data[0];
      return true;
    default:
      return true;
  }
}
