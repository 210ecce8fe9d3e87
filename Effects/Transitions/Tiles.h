// The tiles, defined in Tiles.cpp. The library's table (TransitionTable.cpp)
// lists each under its id.
#pragma once

#include "Effects/Transitions/TransitionDefinition.h"

namespace Transitions {

extern const TransitionDefinition kFlipTiles, kHexagons, kPolkaDots, kSquaresWire;

}  // namespace Transitions
