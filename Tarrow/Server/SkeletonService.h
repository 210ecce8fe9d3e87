#pragma once

#include "Tarrow/proto/tarrow.grpc.pb.h"

class TarrowStandaloneHost;

// A render service with no renderer: it tells who it is and lets itself be
// shut down; every other call answers UNIMPLEMENTED. It stands where the
// render service will be registered and is constructed the same way.
class TarrowSkeletonService final : public Tarrow::TarrowServer::Service {
 public:
  // `host` is not owned and outlives the service. The client port is not
  // needed: this service never calls the client back.
  TarrowSkeletonService(TarrowStandaloneHost* host, int serverPort, int clientPort);

  grpc::Status GetServerInformation(grpc::ServerContext* context,
                                    const Tarrow::GetServerInformationParams* request,
                                    Tarrow::ServerInformation* reply) override;
  grpc::Status Shutdown(grpc::ServerContext* context, const Tarrow::ShutdownParams* request,
                        Tarrow::Status* reply) override;

 private:
  TarrowStandaloneHost* m_host;
  int m_serverPort;
};
