// The wipes, defined in Wipes.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kLinearWipe, kClockWipe, kIris, kCheckerboard, kBlinds, kRandomBlocks;

}  // namespace Transitions
