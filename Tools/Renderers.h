// Renderers: the three ways the command-line host runs an effect on one
// frame. Each renders the transition from picture A to picture B (same size
// and format) into an output picture of that size and format.
//
//   cpu: the effect's Render in this process;
//   gpu: the effect's RenderOnGPU in this process, through the GL host layer
//        and the plug-in manager's GL resource manager;
//   oop: the Render of the manager's " [OOP]" variant of the effect, which
//        renders in a Tarrow server and, as the system does, falls back to
//        rendering in process when the server cannot (the reason is given as
//        the renderer's notice); a manager without the variant gives the
//        in-process effect.
#pragma once

#include <memory>
#include <string>

#include "Common/Posix/LibLinkPosix.h"
#include "Tools/CommandLine.h"
#include "Tools/EffectCatalog.h"
#include "Tools/Picture.h"
#include "Tools/Status.h"
#include "Tools/ToolHost.h"

namespace Tools {

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Renders one frame described by `info` into `out`.
  virtual Status Render(Picture& a, Picture& b, Picture& out, RenderInfo& info) = 0;
  // What this renderer actually runs ("cpu", "gpu", "oop", "in process ...").
  virtual std::string Description() const = 0;
  // A line the user should see about the renders so far (such as why the
  // out-of-process effect rendered in this process after all), given once;
  // empty when there is none.
  virtual std::string TakeNotice() { return std::string(); }
};

// What every renderer needs: the manager link (loaded), the family and the
// effect, and the host the effect calls back (one reference held by the caller).
struct RenderSetup {
  CLibLink* link = nullptr;
  std::string family;
  EffectDescription effect;
  ToolHost* host = nullptr;
};

Status MakeRenderer(RenderMode mode, const RenderSetup& setup, std::unique_ptr<Renderer>& renderer);

// A RenderInfo for frame `index` of `count` at `fps` frames per second, at
// `progress` (whole frames, square pixels, full size).
RenderInfo MakeRenderInfo(double progress, int index, int count, double fps);

}  // namespace Tools
