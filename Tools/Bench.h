// Bench: `transitions bench`. Frames per second of each render mode for the
// chosen effects on two synthetic frames of the chosen size, and, when ffmpeg
// is installed, of ffmpeg's xfade filter doing the same transition on the
// same frames in the same run, printed as ratios.
#pragma once

#include "Common/Posix/LibLinkPosix.h"
#include "Tools/CommandLine.h"
#include "Tools/Status.h"

namespace Tools {

Status RunBench(const Options& options, CLibLink& link);

}  // namespace Tools
