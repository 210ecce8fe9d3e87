// CAEHost: the colours of the drawn button strip, from the host
// application's user-interface colours ("PF AE App Suite"), with fixed greys
// when the host cannot give them.
#include "HostSDK/AfterEffects/AEFX_SuiteHelper.h"
#include "Plugins/TransitionsAE/AEHost.h"

namespace {

struct ButtonColor {
  PF_App_Color* target;
  PF_App_ColorType type;
  A_u_short fallback;
};

}  // namespace

PF_Err CAEHost::AcquireButtonColors(PF_App_Color* outline, PF_App_Color* second, PF_App_Color* face,
                                    PF_App_Color* fourth, PF_App_Color* label) {
  const ButtonColor colors[] = {{outline, PF_App_Color_BUTTON_FRAME, 0x2626},
                                {second, PF_App_Color_BUTTON_SHADOW, 0x6464},
                                {face, PF_App_Color_BUTTON_FILL, 0x7F7F},
                                {fourth, PF_App_Color_BUTTON_HILITE, 0x5454},
                                {label, PF_App_Color_BUTTON_TEXT, 0xE6E6}};
  PF_Err err = PF_Err_NONE;
  try {
    void* suite = nullptr;
    err = AEFX_AcquireSuite(m_pInData, nullptr, kPFAppSuite, kPFAppSuiteVersion6, nullptr, &suite);
    if (err == PF_Err_NONE) {
      for (const ButtonColor& color : colors) {
        if (color.target == nullptr) continue;
        *color.target = PF_App_Color{};
        err = static_cast<PFAppSuite6*>(suite)->PF_AppGetColor(color.type, color.target);
        if (err == PF_Err_NONE && color.target->red == 0 && color.target->green == 0 && color.target->blue == 0) {
          err = PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
        if (err != PF_Err_NONE) break;
      }
      const PF_Err released = AEFX_ReleaseSuite(m_pInData, nullptr, kPFAppSuite, kPFAppSuiteVersion6, nullptr);
      if (err == PF_Err_NONE) err = released;
    }
  } catch (...) {
    err = PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
  if (err != PF_Err_NONE) {
    for (const ButtonColor& color : colors) {
      if (color.target != nullptr) *color.target = PF_App_Color{color.fallback, color.fallback, color.fallback};
    }
  }
  return err;
}

PF_Err CAEHost::AcquireBackgroundColor(PF_App_Color* color) {
  if (color == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  try {
    void* suite = nullptr;
    PF_Err err = AEFX_AcquireSuite(m_pInData, nullptr, kPFAppSuite, kPFAppSuiteVersion6, nullptr, &suite);
    if (err != PF_Err_NONE) return err;
    *color = PF_App_Color{};
    err = static_cast<PFAppSuite6*>(suite)->PF_AppGetBgColor(color);
    if (err == PF_Err_NONE && color->red == 0 && color->green == 0 && color->blue == 0) {
      err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    const PF_Err released = AEFX_ReleaseSuite(m_pInData, nullptr, kPFAppSuite, kPFAppSuiteVersion6, nullptr);
    return err != PF_Err_NONE ? err : released;
  } catch (...) {
    return PF_Err_INVALID_CALLBACK;
  }
}

DRAWBOT_ColorRGBA CAEHost::AppColorToDRAWBOTColor(const PF_App_Color& color) {
  constexpr float kFull = 65535.0f;
  return DRAWBOT_ColorRGBA{color.red / kFull, color.green / kFull, color.blue / kFull, 1.0f};
}
