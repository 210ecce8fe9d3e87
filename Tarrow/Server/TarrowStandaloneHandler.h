#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "Tarrow/Server/StandaloneHost.h"

namespace grpc {
class Server;
}

// Runs the whole life of the server program: creates the host (which watches
// the client process), starts the server thread that builds the render
// service and the gRPC server, waits on the main thread until the host stops
// running, and tears everything down in order. Owns the host and the server;
// the server is destroyed before the host.
class TarrowStandaloneHandler {
 public:
  TarrowStandaloneHandler();
  ~TarrowStandaloneHandler();
  TarrowStandaloneHandler(const TarrowStandaloneHandler&) = delete;
  TarrowStandaloneHandler& operator=(const TarrowStandaloneHandler&) = delete;

  // Serves on `serverPort` (nothing when it is 0 or less) until shut down or
  // until process `processId` is gone. Always returns 0.
  int Work(uint32_t processId, int serverPort, int clientPort);

 private:
  void TarrowThreadMain();
  // Stores the server built by the server thread; returns it (null when none was built).
  grpc::Server* StoreServer(std::unique_ptr<grpc::Server> server);
  void ShutdownServer();

  std::unique_ptr<TarrowStandaloneHost> m_host;
  std::unique_ptr<grpc::Server> m_server;  // written by the server thread, guarded by m_serverMutex
  int32_t m_serverPort = 0;
  int32_t m_clientPort = 0;
  std::mutex m_serverMutex;
};
