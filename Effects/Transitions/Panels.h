// The transitions that turn flat panels in space, defined in Panels.cpp. The
// library's table (TransitionTable.cpp) lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kSwing, kDoors, kGridFlip, kTumble, kInsideCube;

}  // namespace Transitions
