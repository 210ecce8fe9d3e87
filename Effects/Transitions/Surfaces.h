// The transitions that bend the outgoing picture out of its plane, defined in
// Surfaces.cpp. The library's table (TransitionTable.cpp) lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kFold, kRoll, kCylinder, kSphere, kPagePeel;

}  // namespace Transitions
