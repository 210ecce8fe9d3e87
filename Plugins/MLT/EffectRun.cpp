#include "Plugins/MLT/EffectRun.h"

#include "Plugins/MLT/ManagerLink.h"

namespace MltPlugin {

EffectRun::EffectRun(std::string key) : m_key(std::move(key)), m_host(new Tools::ToolHost()) {}

Tools::Status EffectRun::Prepare() {
  if (m_found) return Tools::Status::Ok();
  Tools::Status status = ManagerLink::Instance().FindEffect(m_key, m_effect);
  m_found = status.ok();
  return status;
}

Tools::Status EffectRun::Render(Tools::RenderMode mode, std::vector<EffectParam> values, Tools::Picture& a,
                                Tools::Picture& b, Tools::Picture& out, RenderInfo info) {
  if (!m_renderer || mode != m_mode || std::this_thread::get_id() != m_thread) {
    m_renderer.reset();
    Tools::Status status = ManagerLink::Instance().MakeRenderer(mode, m_effect, m_host.Get(), m_renderer);
    if (!status.ok()) return status;
    m_mode = mode;
    m_thread = std::this_thread::get_id();
  }
  m_host->SetParams(std::move(values));
  return m_renderer->Render(a, b, out, info);
}

}  // namespace MltPlugin
