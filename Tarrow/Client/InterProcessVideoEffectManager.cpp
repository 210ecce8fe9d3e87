#include "Tarrow/Client/InterProcessVideoEffectManager.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Common/LaunchApplication.h"
#include "Common/LibZoetra.h"
#include "Common/ProcessesWatcher.h"
#include "Tarrow/Client/InterProcessVideoEffect.h"
#include "Tarrow/Client/InterProcessVideoHost.h"
#include "Tarrow/Client/PortOwner.h"
#include "Tarrow/Client/TarrowServerObject.h"
#include "Tarrow/Common/Utility.h"

namespace TWC {

namespace {

// A server answers within a few hundred milliseconds of its launch; polling
// often keeps the first render from waiting out most of an interval.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kStartBudget = std::chrono::milliseconds(30000);
constexpr int kPortStep = 2;
// How long a probe or poll waits for GetServerInformation. A Tarrow server
// answers it at once; a port held by a program that accepts connections but
// never speaks the protocol would otherwise hold the call for minutes.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(2000);

QXString Decimal(long long value) { return QXString(std::to_string(value).c_str()); }

// A description with nothing given: size 56, version, revision and build -1.
HostInfoEx EmptyHostInfoEx() {
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  info.version = -1;
  info.revision = -1;
  info.build = -1;
  return info;
}

ComSmartPtr<IFrameProcessor> ManagerFrameProcessor() {
  IZoetra* manager = GetLibZoetra();
  return ComSmartPtr<IFrameProcessor>(manager ? manager->GetFrameProcessor() : nullptr);
}

}  // namespace

std::shared_ptr<InterProcessVideoEffectManager> InterProcessVideoEffectManager::Create(const QXString& appPath) {
  std::shared_ptr<InterProcessVideoEffectManager> pool(new InterProcessVideoEffectManager(appPath));
  pool->m_self = pool;
  return pool;
}

InterProcessVideoEffectManager::InterProcessVideoEffectManager(const QXString& appPath) : m_appPath(appPath) {
  HostInfoEx empty = EmptyHostInfoEx();
  m_hostInfo.SetHostInfoEx(&empty);
}

InterProcessVideoEffectManager::~InterProcessVideoEffectManager() {
  CAutoLock lock(&m_mapLock);
  for (auto& [renderer, instance] : m_servers) instance.server->Shutdown();
  m_servers.clear();
}

std::shared_ptr<InterProcessVideoEffect> InterProcessVideoEffectManager::GetRenderer(IVideoEffect*) {
  {
    CAutoLock lock(&m_mapLock);
    for (auto& [renderer, instance] : m_servers) {
      if (!instance.inUse) {
        instance.inUse = true;
        return MakeHandle(instance.renderer);
      }
    }
  }
  std::optional<StartedServer> started = StartNewServer();
  if (!started) return nullptr;

  CAutoLock lock(&m_mapLock);
  ServerInstance& instance = m_servers[started->renderer.get()];
  instance.server = started->server;
  instance.renderer = started->renderer;
  SendHostInformation({instance.server.get()});
  instance.inUse = true;
  return MakeHandle(instance.renderer);
}

std::shared_ptr<InterProcessVideoEffect> InterProcessVideoEffectManager::MakeHandle(
    const std::shared_ptr<InterProcessVideoEffect>& renderer) {
  std::shared_ptr<InterProcessVideoEffectManager> pool = m_self.lock();
  // The handle holds the pool and the renderer; the flag is cleared before
  // either is let go, so the pool can only go after the renderer is free.
  auto giveBack = [pool, owned = renderer](InterProcessVideoEffect* held) mutable {
    pool->GiveBack(held);
    owned.reset();
    pool.reset();
  };
  return std::shared_ptr<InterProcessVideoEffect>(renderer.get(), std::move(giveBack));
}

void InterProcessVideoEffectManager::GiveBack(InterProcessVideoEffect* renderer) {
  CAutoLock lock(&m_mapLock);
  auto found = m_servers.find(renderer);
  if (found != m_servers.end()) found->second.inUse = false;
}

std::optional<InterProcessVideoEffectManager::StartedServer> InterProcessVideoEffectManager::StartNewServer() {
  ComSmartPtr<IFrameProcessor> processor = ManagerFrameProcessor();
  std::shared_ptr<TarrowServerObject> server;
  std::shared_ptr<InterProcessVideoHost> frameService;
  {
    CAutoLock startLock(&m_startLock);
    int port = m_nextPort;
    while (!server) {
      std::optional<int> free = FindFreePort(port);
      if (!free) return std::nullopt;
      port = *free;
      // The frame service takes the client port before the server starts:
      // a pair whose client port another program holds is not free (the
      // server's frame requests would reach that program), and one that is
      // held cannot be taken by another client while its server starts.
      frameService = std::make_shared<InterProcessVideoHost>(port + 1, processor.Get());
      if (!frameService->IsInitialized()) {
        frameService.reset();
        ++port;
        continue;
      }
      // A refused launch is about the application, not the port: every
      // other port would be refused the same way.
      pid_t launched = -1;
      if (!LaunchServer(port, &launched)) return std::nullopt;
      const StartAnswer answer = WaitForServer(port, launched, &server);
      // A server that died or never answered is a failed start, like a
      // refused launch: the next one would most likely fare no better.
      if (answer == StartAnswer::kFailed) return std::nullopt;
      if (answer == StartAnswer::kForeign) {
        frameService.reset();
        ++port;
      }
    }
    m_nextPort = port + kPortStep;
  }
  auto renderer = std::make_shared<InterProcessVideoEffect>(server, frameService);
  return StartedServer{server, renderer};
}

std::optional<int> InterProcessVideoEffectManager::FindFreePort(int port) const {
  // The pair needs the client port above the server port as well.
  for (; port < m_highestPort; ++port) {
    bool ok = false;
    TarrowServerObject probe(port, 0, &ok);
    if (!ok) return port;
    Tarrow::ServerInformation information;
    if (probe.GetServerInformation(&information, kAnswerTimeout).error_code() == grpc::StatusCode::UNAVAILABLE) {
      return port;
    }
  }
  return std::nullopt;
}

bool InterProcessVideoEffectManager::LaunchServer(int port, pid_t* launched) const {
  std::vector<QXString> args{"-SERVERPORT", Decimal(port), "-CLIENTPORT", Decimal(port + 1), "-PROCESSID",
                             Decimal(Common::ProcessesWatcher::getCurrentProcessID())};
  return Common::LaunchApplication(m_appPath, args, launched);
}

InterProcessVideoEffectManager::StartAnswer InterProcessVideoEffectManager::WaitForServer(
    int port, pid_t launched, std::shared_ptr<TarrowServerObject>* server) const {
  const auto clientProcessId = static_cast<uint32_t>(Common::ProcessesWatcher::getCurrentProcessID());
  // The budget is counted on the clock, so that polls that wait out their
  // deadline do not stretch it.
  const auto end = std::chrono::steady_clock::now() + kStartBudget;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(kPollInterval);
    auto candidate = std::make_shared<TarrowServerObject>(port, port + 1, nullptr);
    Tarrow::ServerInformation information;
    if (candidate->GetServerInformation(&information, kAnswerTimeout).ok()) {
      // Whoever answers must say it serves this client on this port, and the
      // socket on the port must be this user's: another user's process can
      // take the port before the launched server and answer as it would.
      if (information.port() != static_cast<uint32_t>(port) || information.clientprocessid() != clientProcessId ||
          !PortOwner::ListenedToByThisUser(port)) {
        return StartAnswer::kForeign;
      }
      *server = std::move(candidate);
      return StartAnswer::kAccepted;
    }
    if (!Common::ProcessesWatcher::isProcessRunning(launched)) return StartAnswer::kFailed;
  }
  // Alive but silent for the whole budget: of no use, and not to be left running.
  kill(launched, SIGKILL);
  return StartAnswer::kFailed;
}

bool InterProcessVideoEffectManager::SetHostInformation(const HostInfoEx* info) {
  if (!info) return false;
  CAutoLock lock(&m_mapLock);
  m_hostInfo.SetHostInfoEx(info);
  std::vector<TarrowServerObject*> servers;
  for (const auto& [renderer, instance] : m_servers) servers.push_back(instance.server.get());
  SendHostInformation(servers);
  return true;
}

void InterProcessVideoEffectManager::SendHostInformation(const std::vector<TarrowServerObject*>& servers) const {
  if (servers.empty()) return;
  HostInfoEx info = EmptyHostInfoEx();
  m_hostInfo.GetHostInfoEx(&info);
  Tarrow::HostInformation message;
  TW::Utility::ConvertToGrpcHostInfo(info, &message);
  for (TarrowServerObject* server : servers) {
    Tarrow::Status reply;
    server->SetHostInformation(message, &reply);  // the answer is not looked at
  }
}

int InterProcessVideoEffectManager::NextPort() {
  CAutoLock lock(&m_startLock);
  return m_nextPort;
}

std::vector<unsigned int> InterProcessVideoEffectManager::ServerPorts() const {
  CAutoLock lock(&m_mapLock);
  std::vector<unsigned int> ports;
  for (const auto& [renderer, instance] : m_servers) ports.push_back(instance.server->ServerPort());
  std::sort(ports.begin(), ports.end());
  return ports;
}

}  // namespace TWC
