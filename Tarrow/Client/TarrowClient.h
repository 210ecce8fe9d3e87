// TWC::TarrowClient: the client of one effects creator; it holds the server
// pool that every proxy it makes shares.
#pragma once

#include <memory>

#include "Common/QXString.h"
#include "Contract/ZoetraInterfaces.h"

namespace TWC {

class InterProcessVideoEffectManager;
class VideoEffectInstance;

class TarrowClient {
 public:
  // A pool that starts servers from the application bundle at `appPath`.
  explicit TarrowClient(const QXString& appPath);
  ~TarrowClient();
  TarrowClient(const TarrowClient&) = delete;
  TarrowClient& operator=(const TarrowClient&) = delete;

  // A new proxy (one reference for the caller) wrapping `effect`, or null
  // when `effect` is null. The proxy takes references of its own.
  VideoEffectInstance* CreateEffect(const char* family, unsigned int id, IVideoEffect* effect,
                                    IFrameProcessor* processor);
  // Passes the host description to the pool; false for null.
  bool SetHostInformation(const HostInfoEx* info);

  const std::shared_ptr<InterProcessVideoEffectManager>& Pool() const { return m_pool; }

 private:
  std::shared_ptr<InterProcessVideoEffectManager> m_pool;
};

}  // namespace TWC
