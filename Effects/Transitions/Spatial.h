// The spatial (3D) transitions, defined in Spatial.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kCube, kFlip, kPageTurn;

}  // namespace Transitions
