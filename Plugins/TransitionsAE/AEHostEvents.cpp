// CAEHost: events of the drawn "Options" control, a strip of two buttons,
// "Info" and "Help", drawn through the host's Drawbot suites. A click on a
// button asks the plug-in manager to show the effect's information or help.
#include "HostSDK/AfterEffects/AE_DrawbotObjects.h"
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/EffectsLink.h"
#include "Plugins/TransitionsAE/HostPositions.h"

namespace {

// Outside After Effects the strip starts this far right of the control frame.
constexpr int kOffsetOutsideAfterEffects = 36;
constexpr int kButtonWidth = 60;
constexpr int kButtonPitch = 70;
constexpr int kButtonTop = 1;
constexpr int kButtonBottom = 18;
constexpr float kCornerRadius = 4.0f;
constexpr float kPixelCentre = 0.5f;
constexpr float kBackgroundLevel = 29.0f / 255.0f;
constexpr int kButtonCount = 2;

const DRAWBOT_UTF16Char kInfoLabel[] = {'I', 'n', 'f', 'o', 0};
const DRAWBOT_UTF16Char kHelpLabel[] = {'H', 'e', 'l', 'p', 0};

// Appends a rounded rectangle (arcs of 90 degrees at the corners) to a path.
SPErr AddRoundedRect(const DRAWBOT_PathSuite1& paths, DRAWBOT_PathRef path, float left, float top, float right,
                     float bottom) {
  const float r = kCornerRadius;
  struct Corner {
    float x, y, start;
  };
  const Corner corners[] = {{right - r, top + r, 270}, {right - r, bottom - r, 0}, {left + r, bottom - r, 90},
                            {left + r, top + r, 180}};
  SPErr err = paths.MoveTo(path, left + r, top);
  for (const Corner& corner : corners) {
    const DRAWBOT_PointF32 centre{corner.x, corner.y};
    if (err == kSPNoError) err = paths.AddArc(path, &centre, r, corner.start, 90);
  }
  if (err == kSPNoError) err = paths.Close(path);
  return err;
}

}  // namespace

PF_Err CAEHost::HandleEvent(PF_EventExtra* extra) {
  if (extra == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  switch (extra->e_type) {
    case PF_Event_DRAW:
      return m_ppParams != nullptr ? DrawEvent(extra) : PF_Err_BAD_CALLBACK_PARAM;
    case PF_Event_DO_CLICK:
      DoClick(extra);
      return PF_Err_NONE;
    case PF_Event_ADJUST_CURSOR:
      ChangeCursor(extra);
      return PF_Err_NONE;
    default:
      return PF_Err_NONE;
  }
}

PF_Err CAEHost::DrawEvent(PF_EventExtra* extra) {
  if (extra->effect_win.index != TransitionsAE::kOptionsPosition) return PF_Err_NONE;
  DRAWBOT_Suites suites{};
  PF_Err err = AEFX_AcquireDrawbotSuites(m_pInData, m_pOutData, &suites);
  if (err != PF_Err_NONE) return err;
  DRAWBOT_DrawRef drawing = nullptr;
  void* ui = nullptr;
  err = AEFX_AcquireSuite(m_pInData, m_pOutData, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, nullptr, &ui);
  if (err == PF_Err_NONE) {
    err = static_cast<PF_EffectCustomUISuite1*>(ui)->PF_GetDrawingReference(extra->contextH, &drawing);
    AEFX_ReleaseSuite(m_pInData, nullptr, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, nullptr);
  }
  DRAWBOT_SurfaceRef surface = nullptr;
  if (err == PF_Err_NONE) err = suites.drawbot_suiteP->GetSurface(drawing, &surface);
  PF_Point origin{0, 0};
  if (extra->effect_win.area == PF_EA_CONTROL) {
    const PF_Rect& frame = extra->effect_win.current_frame;
    origin = PF_Point{frame.left, frame.top};
    if (err == PF_Err_NONE) {
      const DRAWBOT_ColorRGBA background{kBackgroundLevel, kBackgroundLevel, kBackgroundLevel, 1.0f};
      const DRAWBOT_RectF32 area{static_cast<float>(frame.left), static_cast<float>(frame.top),
                                 static_cast<float>(frame.right - frame.left),
                                 static_cast<float>(frame.bottom - frame.top + 1)};
      err = suites.surface_suiteP->PaintRect(surface, &background, &area);
    }
  }
  for (int index = 0; index < kButtonCount; ++index) DrawButton(suites, drawing, GetButtonRect(origin, index), index);
  const PF_Err released = AEFX_ReleaseDrawbotSuites(m_pInData, m_pOutData);
  extra->evt_out_flags = PF_EO_HANDLED_EVENT;
  return err != PF_Err_NONE ? err : released;
}

PF_Err CAEHost::DrawButton(const DRAWBOT_Suites& suites, DRAWBOT_DrawRef drawing, RECT rect, int index) {
  DRAWBOT_SupplierRef supplier = nullptr;
  DRAWBOT_SurfaceRef surface = nullptr;
  SPErr err = suites.drawbot_suiteP->GetSupplier(drawing, &supplier);
  if (err == kSPNoError) err = suites.drawbot_suiteP->GetSurface(drawing, &surface);
  PF_App_Color outline{}, face{}, label{};
  AcquireButtonColors(&outline, nullptr, &face, nullptr, &label);

  if (err == kSPNoError) {
    const DRAWBOT_ColorRGBA faceColor = AppColorToDRAWBOTColor(face);
    const DRAWBOT_ColorRGBA outlineColor = AppColorToDRAWBOTColor(outline);
    DRAWBOT_PathP body(suites.supplier_suiteP, supplier);
    DRAWBOT_PathP edge(suites.supplier_suiteP, supplier);
    err = body.Error() != kSPNoError ? body.Error() : edge.Error();
    const float left = rect.left + kPixelCentre, top = rect.top + kPixelCentre;
    const float right = rect.right + kPixelCentre, bottom = rect.bottom + kPixelCentre;
    if (err == kSPNoError) err = AddRoundedRect(*suites.path_suiteP, body.Get(), left, top, right, bottom);
    if (err == kSPNoError) err = AddRoundedRect(*suites.path_suiteP, edge.Get(), left, top, right, bottom);
    if (err == kSPNoError) {
      DRAWBOT_BrushP brush(suites.supplier_suiteP, supplier, &faceColor);
      err = suites.surface_suiteP->FillPath(surface, brush.Get(), body.Get(), kDRAWBOT_FillType_Winding);
    }
    if (err == kSPNoError) {
      DRAWBOT_PenP pen(suites.supplier_suiteP, supplier, &outlineColor, 1.0f);
      err = suites.surface_suiteP->StrokePath(surface, pen.Get(), edge.Get());
    }
  }

  // The label is drawn whatever became of the button's shape.
  float fontSize = 0;
  suites.supplier_suiteP->GetDefaultFontSize(supplier, &fontSize);
  const DRAWBOT_ColorRGBA labelColor = AppColorToDRAWBOTColor(label);
  DRAWBOT_BrushP brush(suites.supplier_suiteP, supplier, &labelColor);
  DRAWBOT_FontP font(suites.supplier_suiteP, supplier, fontSize);
  const DRAWBOT_PointF32 origin{static_cast<float>((rect.left + rect.right) / 2),
                                (rect.top + rect.bottom + fontSize - 1) / 2};
  const SPErr drawn = suites.surface_suiteP->DrawString(surface, brush.Get(), font.Get(),
                                                        index == 0 ? kInfoLabel : kHelpLabel, &origin,
                                                        kDRAWBOT_TextAlignment_Center, kDRAWBOT_TextTruncation_None, 0);
  return err != kSPNoError ? err : drawn;
}

int CAEHost::ButtonAt(const PF_EventExtra& extra, PF_Point point) const {
  const PF_Rect& frame = extra.effect_win.current_frame;
  const PF_Point origin{frame.left, frame.top};
  for (int index = 0; index < kButtonCount; ++index) {
    if (PointInRect(point, GetButtonRect(origin, index))) return index;
  }
  return -1;
}

PF_Err CAEHost::DoClick(PF_EventExtra* extra) {
  if (extra->effect_win.area != PF_EA_CONTROL) return PF_Err_NONE;
  const int button = ButtonAt(*extra, extra->u.do_click.screen_point);
  if (button == 0) onPopupInfo();
  if (button == 1) onPopupHelp();
  return PF_Err_NONE;
}

PF_Err CAEHost::ChangeCursor(PF_EventExtra* extra) {
  if (extra->effect_win.area != PF_EA_CONTROL) return PF_Err_NONE;
  const bool over = ButtonAt(*extra, extra->u.adjust_cursor.screen_point) >= 0;
  extra->u.adjust_cursor.set_cursor = over ? PF_Cursor_FINGER_POINTER : PF_Cursor_ARROW;
  return PF_Err_NONE;
}

bool CAEHost::onPopupInfo() {
  ComSmartPtr<IZoetra2> manager = TransitionsAE::LoadEffectsManager();
  if (!manager) return false;
  return manager->ShowInfo(this, m_pEffect, 0, 0);
}

bool CAEHost::onPopupHelp() {
  ComSmartPtr<IZoetra2> manager = TransitionsAE::LoadEffectsManager();
  if (!manager) return false;
  return manager->ShowHelp(this, m_pEffect, 0, 0);
}

RECT CAEHost::GetButtonRect(const PF_Point& origin, int index) {
  const int offset = IsAfterEffects() ? 0 : kOffsetOutsideAfterEffects;
  const int left = origin.h + offset + kButtonPitch * index;
  return RECT{left, origin.v + kButtonTop, left + kButtonWidth, origin.v + kButtonBottom};
}

bool CAEHost::PointInRect(PF_Point point, RECT rect) {
  return rect.left < point.h && point.h < rect.right && rect.top < point.v && point.v < rect.bottom;
}

bool CAEHost::PointInRect(PF_Point point, PF_LRect rect) {
  return PointInRect(point, RECT{rect.left, rect.top, rect.right, rect.bottom});
}
