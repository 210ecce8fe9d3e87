// PropertyValues: the parameter values of one frame of a transition, read
// from its MLT properties. Every parameter starts at its default; the
// "preset" property applies a factory preset; then each parameter's own
// property (named by PropertyName) applies, in the units its control shows:
// sliders in their own range, points as x,y fractions of the picture,
// colours as #RRGGBB (MLT's #AARRGGBB and 0xRRGGBBAA are taken too), pop-up
// items by name, checkboxes as 1 or 0 (or on and off).
//
// A property may be an MLT keyframe string ("0=0.1;24=0.3"). Every keyframe
// must hold a valid value. Sliders, points and colours follow MLT's
// interpolation between keyframes, kept inside their range; pop-up items
// and checkboxes hold from one keyframe to the next. The keyframes are read
// from a copy of the text, never through the property's own animation, whose
// text MLT replaces by the value of the last position asked for.
#pragma once

#include <framework/mlt.h>

#include <vector>

#include "Tools/EffectCatalog.h"
#include "Tools/Status.h"

namespace MltPlugin {

// Where a frame sits in its transition: frame `position` (0-based) of
// `length`, at `fps` frames per second (for keyframes written as times).
struct FramePlace {
  int position = 0;
  int length = 1;
  double fps = 25;
};

// The values of `effect`'s parameters at `place`, one per parameter index;
// an error names the first property that does not hold a valid value, or an
// unknown preset.
Tools::Status ReadParamValues(mlt_properties properties, const Tools::EffectDescription& effect,
                              const FramePlace& place, std::vector<EffectParam>& values);

}  // namespace MltPlugin
