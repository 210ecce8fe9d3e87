#include "Tarrow/Server/SkeletonService.h"

#include "Common/ProcessesWatcher.h"
#include "Tarrow/Server/StandaloneHost.h"

TarrowSkeletonService::TarrowSkeletonService(TarrowStandaloneHost* host, int serverPort, int /*clientPort*/)
    : m_host(host), m_serverPort(serverPort) {}

grpc::Status TarrowSkeletonService::GetServerInformation(grpc::ServerContext*,
                                                         const Tarrow::GetServerInformationParams*,
                                                         Tarrow::ServerInformation* reply) {
  reply->set_serverprocessid(static_cast<uint32_t>(Common::ProcessesWatcher::getCurrentProcessID()));
  reply->set_clientprocessid(m_host->GetProcessId());
  reply->set_port(static_cast<uint32_t>(m_serverPort));
  return grpc::Status::OK;
}

grpc::Status TarrowSkeletonService::Shutdown(grpc::ServerContext*, const Tarrow::ShutdownParams*,
                                             Tarrow::Status* reply) {
  m_host->SetRunning(false);
  reply->set_code(Tarrow::EC_Success);
  return grpc::Status::OK;
}
