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
  if (!m_renderer || mode != m_mode) {
    m_renderer.reset();
    Tools::Status status = ManagerLink::Instance().MakeRenderer(mode, m_effect, m_host.Get(), m_renderer);
    if (!status.ok()) return status;
    m_mode = mode;
  }
  m_host->SetParams(std::move(values));
  Tools::Status status = m_renderer->Render(a, b, out, info);
  if (mode == Tools::RenderMode::kGpu) m_renderer.reset();
  return status;
}

}  // namespace MltPlugin
