#include "Tarrow/Client/TarrowClient.h"

#include "Tarrow/Client/InterProcessVideoEffectManager.h"
#include "Tarrow/Client/VideoEffectInstance.h"

namespace TWC {

TarrowClient::TarrowClient(const QXString& appPath) : m_pool(InterProcessVideoEffectManager::Create(appPath)) {}

TarrowClient::~TarrowClient() = default;

VideoEffectInstance* TarrowClient::CreateEffect(const char* family, unsigned int id, IVideoEffect* effect,
                                                IFrameProcessor* processor) {
  if (!effect || !m_pool) return nullptr;
  return new VideoEffectInstance(m_pool, effect, processor, family, id);
}

bool TarrowClient::SetHostInformation(const HostInfoEx* info) {
  return m_pool ? m_pool->SetHostInformation(info) : false;
}

}  // namespace TWC
