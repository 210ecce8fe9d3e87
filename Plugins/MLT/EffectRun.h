// EffectRun: what one transition keeps from frame to frame: the effect it
// runs (found through the plug-in manager on first use), the host the effect
// calls back, and a renderer in the current render mode, made again when the
// mode changes. A GPU renderer holds a GL session, and with it the plug-in
// manager's GL context, for as long as it lives; MLT renders frames on
// several threads, so a GPU renderer lives for one frame only and the
// context is free between frames.
//
// Not locked: its transition renders one frame at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Tools/Renderers.h"
#include "Tools/Status.h"

namespace MltPlugin {

class EffectRun {
 public:
  // `key` is the service key of the effect ("iris").
  explicit EffectRun(std::string key);

  // Finds the effect unless it was found already.
  Tools::Status Prepare();
  // The effect (after Prepare succeeded).
  const Tools::EffectDescription& Effect() const { return m_effect; }

  // Renders the transition from `a` to `b` into `out` with parameter values
  // `values` (one per parameter) at `info`, in `mode`.
  Tools::Status Render(Tools::RenderMode mode, std::vector<EffectParam> values, Tools::Picture& a,
                       Tools::Picture& b, Tools::Picture& out, RenderInfo info);

 private:
  std::string m_key;
  bool m_found = false;
  Tools::EffectDescription m_effect;
  ComSmartPtr<Tools::ToolHost> m_host;
  std::unique_ptr<Tools::Renderer> m_renderer;
  Tools::RenderMode m_mode = Tools::RenderMode::kCpu;
};

}  // namespace MltPlugin
