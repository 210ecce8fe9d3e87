// The warping transitions, defined in Warps.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kWind, kWaterDrop, kGlitch, kNoiseDisplace, kLumaMorph;

}  // namespace Transitions
