// TWC::InterProcessVideoEffectManager: the server pool of one client. It owns
// the Tarrow servers the client started and hands out one renderer per server
// for the length of one render, starting a new server when all are busy.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Common/ComSupport.h"
#include "Common/HostInfoEx.h"
#include "Common/QXString.h"

namespace TWC {

class InterProcessVideoEffect;
class TarrowServerObject;

// Always owned through shared pointers: a renderer handle keeps the pool
// alive until it is released. Servers are never removed while the pool lives;
// when it goes, each one is told to shut down.
//
// Locks: the start lock serialises whole server starts (and guards the next
// port); the map lock guards the servers, their in-use flags and the host
// description and is never held while a server is being started.
class InterProcessVideoEffectManager {
 public:
  static constexpr int kFirstPort = 40070;
  static constexpr int kHighestPort = 65535;

  // An empty pool that starts servers from the application bundle at `appPath`.
  static std::shared_ptr<InterProcessVideoEffectManager> Create(const QXString& appPath);
  ~InterProcessVideoEffectManager();
  InterProcessVideoEffectManager(const InterProcessVideoEffectManager&) = delete;
  InterProcessVideoEffectManager& operator=(const InterProcessVideoEffectManager&) = delete;

  // A free renderer, starting a server when none is free; empty when none
  // could be had. Releasing the last copy of the handle gives the renderer
  // back to the pool. The effect is not used.
  std::shared_ptr<InterProcessVideoEffect> GetRenderer(IVideoEffect* effect);

  struct StartedServer {
    std::shared_ptr<TarrowServerObject> server;
    std::shared_ptr<InterProcessVideoEffect> renderer;
  };
  // Finds a free port pair (nobody answers on the server port, and the frame
  // service can listen on the client port), launches a server on it, waits
  // until it answers as this client's server, and makes its renderer. A pair
  // where another program answers is skipped; a server that dies before it
  // answers, or stays silent, ends the start with nothing.
  std::optional<StartedServer> StartNewServer();

  // Stores the description and sends it to every server; false for null.
  bool SetHostInformation(const HostInfoEx* info);

  // The first port the next server start tries.
  int NextPort();
  // The server ports of the pool, in ascending order.
  std::vector<unsigned int> ServerPorts() const;

 private:
  struct ServerInstance {
    std::shared_ptr<TarrowServerObject> server;
    std::shared_ptr<InterProcessVideoEffect> renderer;
    bool inUse = false;
  };
  enum class StartAnswer { kAccepted, kForeign, kFailed };

  explicit InterProcessVideoEffectManager(const QXString& appPath);

  // The first port from `port` on whose server port nobody answers, or none.
  std::optional<int> FindFreePort(int port) const;
  bool LaunchServer(int port, pid_t* launched) const;
  // Polls the server launched as process `launched` until something answers
  // on its port, it has died or the start budget is spent (it is then
  // killed); an accepted server's handle is stored in `server`. Whoever
  // answers is accepted only when it serves this client on that port from a
  // socket of this user.
  StartAnswer WaitForServer(int port, pid_t launched, std::shared_ptr<TarrowServerObject>* server) const;
  // The description converted once and sent to every server (map lock held).
  void SendHostInformation(const std::vector<TarrowServerObject*>& servers) const;
  std::shared_ptr<InterProcessVideoEffect> MakeHandle(const std::shared_ptr<InterProcessVideoEffect>& renderer);
  void GiveBack(InterProcessVideoEffect* renderer);

  std::weak_ptr<InterProcessVideoEffectManager> m_self;
  QXString m_appPath;
  int m_highestPort = kHighestPort;
  int m_nextPort = kFirstPort;
  CCritSect m_startLock;
  std::map<InterProcessVideoEffect*, ServerInstance> m_servers;
  mutable CCritSect m_mapLock;
  CHostInfoEx m_hostInfo;
};

}  // namespace TWC
