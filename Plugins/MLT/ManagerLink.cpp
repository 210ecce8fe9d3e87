#include "Plugins/MLT/ManagerLink.h"

#include "Platform/InstallPaths.h"
#include "Plugins/MLT/ServiceNames.h"

namespace MltPlugin {

ManagerLink& ManagerLink::Instance() {
  // Never destroyed: effects and renderers of transitions that MLT closes late
  // must not outlive the bundle they came from.
  static ManagerLink* link = new ManagerLink();
  return *link;
}

Tools::Status ManagerLink::LoadLocked() {
  if (m_link.IsLoaded()) return Tools::Status::Ok();
  const std::string bundle = Platform::SharedFolder() + "/Zoetra.bundle";
  if (!m_link.Load(QXString(bundle.c_str()))) {
    return Tools::Status::Error("cannot load the Corvane plug-in manager " + bundle +
                                " (is CORVANE_ROOT set to the folder Corvane is installed under?)");
  }
  const HostInfoEx info = Tools::ToolHostInfoEx();
  m_link.GetManager()->SetHostInformation(&info);
  m_effects = Tools::EffectCatalog(m_link.GetManager(), kFamily).All();
  return Tools::Status::Ok();
}

Tools::Status ManagerLink::AllEffects(std::vector<Tools::EffectDescription>& effects) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Tools::Status status = LoadLocked();
  if (status.ok()) effects = m_effects;
  return status;
}

Tools::Status ManagerLink::FindEffect(const std::string& key, Tools::EffectDescription& effect) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Tools::Status status = LoadLocked();
  if (!status.ok()) return status;
  for (const Tools::EffectDescription& candidate : m_effects) {
    if (ServiceKey(candidate.name) == key) {
      effect = candidate;
      return Tools::Status::Ok();
    }
  }
  return Tools::Status::Error("the plug-in manager has no effect " + std::string(kServicePrefix) + key +
                              " in family " + kFamily);
}

Tools::Status ManagerLink::MakeRenderer(Tools::RenderMode mode, const Tools::EffectDescription& effect,
                                        Tools::ToolHost* host, std::unique_ptr<Tools::Renderer>& renderer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Tools::RenderSetup setup;
  setup.link = &m_link;
  setup.family = kFamily;
  setup.effect = effect;
  setup.host = host;
  return Tools::MakeRenderer(mode, setup, renderer);
}

}  // namespace MltPlugin
