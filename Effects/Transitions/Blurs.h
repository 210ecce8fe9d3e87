// The blur and motion transitions, defined in Blurs.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kWhipPan, kCrossZoom, kDreamy;

}  // namespace Transitions
