// ModeChoice: what `--mode auto` renders with on this machine. The out-of-
// process path exists to keep a hardware GPU's driver away from the host;
// on a software rasterizer the GPU paths only shade on the CPU through GL,
// so the effect's own CPU render is the fast choice there.
#pragma once

#include <string>
#include <string_view>

#include "Common/Posix/LibLinkPosix.h"
#include "Tools/CommandLine.h"

namespace Tools {

struct ModeChoice {
  RenderMode mode = RenderMode::kCpu;
  std::string reason;  // one clause saying why, for --verbose
};

// Whether the GL_RENDERER text names one of Mesa's software rasterizers
// (llvmpipe, softpipe, swrast), whatever its case.
bool IsSoftwareRasterizer(std::string_view renderer);

// The mode for a GL renderer text: out of process on a hardware device, the
// CPU render on a software rasterizer or without any renderer (empty text).
ModeChoice ChooseMode(std::string_view renderer);

// The GL_RENDERER text of the plug-in manager's own context; empty when the
// manager offers no context. No context is left current afterwards.
std::string ManagerGLRenderer(CLibLink& link);

// `requested` itself, or for RenderMode::kAuto the mode ChooseMode picks for
// the manager's renderer; with `tell`, a choice made for auto is printed on
// standard output with its reason.
RenderMode ResolveMode(RenderMode requested, CLibLink& link, bool tell);

}  // namespace Tools
