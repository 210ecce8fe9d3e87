// The coloured band some wipes draw along their moving edge: its parameters,
// which such a wipe puts last, and the mix of the outgoing picture, the band
// and the incoming picture (the prelude's `bordered` in GLSL).
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

inline constexpr const char* kBorderTip = "A coloured band along the moving edge.";
inline constexpr ParamSpec kBorderParams[] = {
    Group("Border", false, kBorderTip),
    Slider("Border Width", 0.0f, 0.0f, 0.1f, "Width of the band, as a share of the picture height; 0 for none."),
    Color("Border Color", 1.0f, 1.0f, 1.0f, "Color of the band."),
    Group("Border", true, kBorderTip),
};

// The outgoing picture, a border band and the incoming picture, from the
// coverages of the incoming side with and without the band.
inline Vec4 Bordered(Vec4 outgoing, Vec4 border, Vec4 incoming, float coverIncoming, float coverWithBorder) {
  return outgoing * (1.0f - coverWithBorder) + border * (coverWithBorder - coverIncoming) + incoming * coverIncoming;
}

}  // namespace Transitions
