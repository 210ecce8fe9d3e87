// TWC::TarrowServerObject: the client's handle on one Tarrow server, the stub
// of its TarrowServer service and the four calls made on it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <grpcpp/grpcpp.h>

#include "Tarrow/proto/tarrow.grpc.pb.h"

namespace TWC {

// Owns the channel and stub to the server on the loopback interface. Every
// call is made with a fresh context and fails at once when nobody listens on
// the port; only GetServerInformation may be given a deadline (a probe of a
// port where something listens that never answers). Without a stub a call
// answers UNKNOWN without contacting anything. The destructor calls nothing.
class TarrowServerObject {
 public:
  // Makes the stub for the server on `serverPort`, whose frame service is on
  // `clientPort`; `ok` (when given) tells whether the stub exists.
  TarrowServerObject(unsigned int serverPort, unsigned int clientPort, bool* ok);
  virtual ~TarrowServerObject();
  TarrowServerObject(const TarrowServerObject&) = delete;
  TarrowServerObject& operator=(const TarrowServerObject&) = delete;

  grpc::Status SetHostInformation(const Tarrow::HostInformation& info, Tarrow::Status* reply);
  // Without `timeout` the call has no deadline; with one it fails with
  // DEADLINE_EXCEEDED when no answer came within it.
  grpc::Status GetServerInformation(Tarrow::ServerInformation* reply,
                                    std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  grpc::Status Render(const Tarrow::RenderParams& request, Tarrow::Status* reply);
  grpc::Status Shutdown();

  unsigned int ServerPort() const { return m_serverPort; }
  unsigned int ClientPort() const { return m_clientPort; }

 private:
  unsigned int m_serverPort;
  unsigned int m_clientPort;
  std::unique_ptr<Tarrow::TarrowServer::Stub> m_stub;
};

}  // namespace TWC
