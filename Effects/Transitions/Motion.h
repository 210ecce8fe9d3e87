// The transitions that move the pictures, defined in Motion.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kPush, kSlide, kSplit, kZoom, kSwap;

}  // namespace Transitions
