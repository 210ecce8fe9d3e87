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
// and checkboxes hold from one keyframe to the next.
#pragma once

#include <framework/mlt.h>

#include <vector>

#include "Tools/EffectCatalog.h"
#include "Tools/Status.h"

namespace MltPlugin {

// The values of `effect`'s parameters at frame `position` of a transition
// `length` frames long, one per parameter index; an error names the first
// property that does not hold a valid value, or an unknown preset.
Tools::Status ReadParamValues(mlt_properties properties, const Tools::EffectDescription& effect, int position,
                              int length, std::vector<EffectParam>& values);

}  // namespace MltPlugin
