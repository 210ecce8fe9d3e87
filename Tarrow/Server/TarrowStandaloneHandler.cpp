#include "Tarrow/Server/TarrowStandaloneHandler.h"

#include <chrono>
#include <string>
#include <thread>

#include <grpcpp/grpcpp.h>

#include "Tarrow/Server/TarrowRpcServerImpl.h"

namespace {

constexpr auto kMainPoll = std::chrono::seconds(1);

// The render service registered with the server.
using TarrowService = TarrowRpcServerImpl;

// Only processes on this machine ever dial the server, so it listens on the
// loopback interface alone.
std::string ListeningAddress(int port) { return "127.0.0.1:" + std::to_string(port); }

}  // namespace

TarrowStandaloneHandler::TarrowStandaloneHandler() = default;

// Members go in reverse order: the server before the host.
TarrowStandaloneHandler::~TarrowStandaloneHandler() = default;

int TarrowStandaloneHandler::Work(uint32_t processId, int serverPort, int clientPort) {
  m_host = std::make_unique<TarrowStandaloneHost>(processId);
  m_clientPort = clientPort;

  std::thread serverThread;
  if (serverPort > 0) {
    m_serverPort = serverPort;
    m_host->SetRunning(true);
    serverThread = std::thread(&TarrowStandaloneHandler::TarrowThreadMain, this);
  }

  while (m_host->IsRunning()) std::this_thread::sleep_for(kMainPoll);

  ShutdownServer();
  if (serverThread.joinable()) serverThread.join();
  m_host.reset();
  m_server.reset();
  return 0;
}

void TarrowStandaloneHandler::TarrowThreadMain() {
  TarrowService service(m_host.get(), m_serverPort, m_clientPort);
  auto builder = std::make_unique<grpc::ServerBuilder>();
  builder->AddListeningPort(ListeningAddress(m_serverPort), grpc::InsecureServerCredentials());
  // A port that another process already listens on must fail to bind rather
  // than be shared with it.
  builder->AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder->RegisterService(&service);

  if (grpc::Server* server = StoreServer(builder->BuildAndStart())) {
    m_host->SetServer(server);
    // The watcher or the main thread may have stopped the run while the
    // server was being built, before either could reach the server.
    if (!m_host->IsRunning()) server->Shutdown();
    server->Wait();
    m_host->SetServer(nullptr);
  } else {
    m_host->SetRunning(false);
  }
  builder.reset();
}

grpc::Server* TarrowStandaloneHandler::StoreServer(std::unique_ptr<grpc::Server> server) {
  std::lock_guard<std::mutex> lock(m_serverMutex);
  m_server = std::move(server);
  return m_server.get();
}

void TarrowStandaloneHandler::ShutdownServer() {
  std::lock_guard<std::mutex> lock(m_serverMutex);
  // No deadline: calls in flight are allowed to finish.
  if (m_server) m_server->Shutdown();
}
