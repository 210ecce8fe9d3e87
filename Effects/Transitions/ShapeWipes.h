// The shape wipes, defined in ShapeWipes.cpp. The library's table
// (TransitionTable.cpp) lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kHeartWipe, kSpiralWipe, kZigZagWipe, kMultiHandClock, kVenetianGaps, kPinwheel,
    kSnowflake;

}  // namespace Transitions
