// RenderCommand: `transitions render`. Refuses, before rendering anything,
// outputs that are inputs or each other or cannot be written
// (Tools/OutputCheck.h); resolves the effect, its parameter values (defaults,
// then a preset, then --param in order), picks pictures or clips by the
// inputs, and drives a renderer over the frames with the progress bar and the
// contact sheet.
#pragma once

#include "Common/Posix/LibLinkPosix.h"
#include "Tools/CommandLine.h"
#include "Tools/Status.h"

namespace Tools {

// `link` holds the loaded plug-in manager. Prints one line per output written.
Status RunRender(const Options& options, CLibLink& link);

}  // namespace Tools
