// ManagerLink: the plug-in manager as the module's transitions share it.
// Zoetra.bundle is loaded from the shared folder under CORVANE_ROOT, as every
// host of the system finds it, on the first render that needs it, and told
// who its host is; the descriptions of the family's effects are read once.
// A manager that cannot be loaded is looked for again at the next render.
//
// One per process (MLT renders the frames of several transitions at once);
// every member locks. The manager stays loaded until the process ends.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Posix/LibLinkPosix.h"
#include "Tools/EffectCatalog.h"
#include "Tools/Renderers.h"
#include "Tools/Status.h"

namespace MltPlugin {

class ManagerLink {
 public:
  static ManagerLink& Instance();

  // Every effect of the family, loading the manager first.
  Tools::Status AllEffects(std::vector<Tools::EffectDescription>& effects);
  // The effect whose service key is `key`, loading the manager first.
  Tools::Status FindEffect(const std::string& key, Tools::EffectDescription& effect);

  // A renderer of `effect` in `mode` calling back `host` (one reference held
  // by the caller); the manager must have given the effect.
  Tools::Status MakeRenderer(Tools::RenderMode mode, const Tools::EffectDescription& effect, Tools::ToolHost* host,
                             std::unique_ptr<Tools::Renderer>& renderer);

 private:
  ManagerLink() = default;
  Tools::Status LoadLocked();

  std::mutex m_mutex;
  CLibLink m_link;
  std::vector<Tools::EffectDescription> m_effects;
};

}  // namespace MltPlugin
