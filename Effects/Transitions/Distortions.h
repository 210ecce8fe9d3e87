// The distortions, defined in Distortions.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kRipple, kSwirl, kPixelate;

}  // namespace Transitions
