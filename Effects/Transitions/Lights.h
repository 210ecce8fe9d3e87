// The light and blur transitions, defined in Lights.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kBlurDissolve, kFlash;

}  // namespace Transitions
