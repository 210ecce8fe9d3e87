// The light and colour transitions, defined in Colours.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kBurn, kLightLeak, kColorPhase, kCrosshatch, kLumaMelt, kGlow;

}  // namespace Transitions
