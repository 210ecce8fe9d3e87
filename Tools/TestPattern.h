// TestPattern: synthetic pictures drawn by the program itself, for the demo
// and the benchmark: two distinct opaque patterns that make every kind of
// transition visible (colour bars with a gradient, and concentric rings).
#pragma once

#include "Tools/Picture.h"

namespace Tools {

enum class PatternKind { kBars, kRings };

Picture DrawPattern(PatternKind kind, int width, int height);

}  // namespace Tools
