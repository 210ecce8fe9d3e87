// The dissolves, defined in Dissolves.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kCrossDissolve, kDipToColor, kAdditiveDissolve, kFilmDissolve, kLumaDissolve,
    kEchoDissolve;

}  // namespace Transitions
