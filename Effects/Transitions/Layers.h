// One colour laid over another with a coverage, for the CPU functions of the
// transitions: each colour is worked out only where it shows, so that pixels
// wholly covered, or not covered at all, sample one picture instead of two.
// The result is the GLSL mix(under, over, cover) to the bit.
#pragma once

#include "Effects/Transitions/ShadingMath.h"

namespace Transitions {

// `under()` covered by `cover` (0..1) of `over()`.
template <class Under, class Over>
inline Vec4 Layer(Under under, Over over, float cover) {
  if (cover <= 0.0f) return under();
  if (cover >= 1.0f) return over();
  return Mix(under(), over(), cover);
}

}  // namespace Transitions
