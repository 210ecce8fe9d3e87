// The pattern wipes, defined in PatternWipes.cpp. The library's table
// (TransitionTable.cpp) lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kBlockPath, kDitherDissolve, kGradientWipe, kPaintDrip;

}  // namespace Transitions
