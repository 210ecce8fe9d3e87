// The transitions that cover, squeeze and stretch, defined in Covers.cpp. The
// library's table (TransitionTable.cpp) lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kReveal, kSqueeze, kStretch, kBounce;

}  // namespace Transitions
