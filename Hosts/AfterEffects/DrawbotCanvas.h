// DrawbotCanvas: an RGBA raster that the host's Drawbot suites draw on, for
// a plug-in's drawing events: surfaces, paths with lines and arcs, brushes,
// pens and UTF-16 text, anti-aliased, through Cairo with a FreeType font.
//
// The canvas is the drawing reference, supplier and surface of one event;
// drawing objects its supplier makes are tracked until the plug-in releases
// them, and every reference the plug-in hands back is checked first (an
// unknown one is refused with kSPBadParameterError).
//
// Not thread-safe: one event draws at a time.
#pragma once

#include <memory>
#include <string>

#include "HostSDK/AfterEffects/AE_Drawbot.h"
#include "HostSDK/AfterEffects/AE_Effect.h"
#include "Tools/Picture.h"

namespace EditorEmulation {

// The size of the host's user-interface text.
inline constexpr float kDrawbotDefaultFontSize = 12.0f;

class DrawbotCanvas {
 public:
  // A transparent canvas, or null (and `error`) when Cairo or the font fail.
  static std::unique_ptr<DrawbotCanvas> Make(int width, int height, std::string* error);
  ~DrawbotCanvas();
  DrawbotCanvas(const DrawbotCanvas&) = delete;
  DrawbotCanvas& operator=(const DrawbotCanvas&) = delete;

  // The event context that names this canvas, and its drawing reference.
  PF_ContextH Context();
  DRAWBOT_DrawRef DrawRef();
  // Drawing objects made and not yet released.
  int LiveObjects() const;
  // The pixels, straight alpha.
  Tools::Picture ToPicture();

  struct State;

 private:
  explicit DrawbotCanvas(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// The four Drawbot suites of the host.
const DRAWBOT_DrawbotSuite1* DrawbotDrawSuite();
const DRAWBOT_SupplierSuite1* DrawbotSupplierSuite();
const DRAWBOT_SurfaceSuite1* DrawbotSurfaceSuite();
const DRAWBOT_PathSuite1* DrawbotPathSuite();

}  // namespace EditorEmulation
