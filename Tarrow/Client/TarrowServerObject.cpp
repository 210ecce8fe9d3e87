#include "Tarrow/Client/TarrowServerObject.h"

#include <string>

namespace TWC {

namespace {

// Servers listen on the loopback interface only, so they are dialled there.
std::string ServerAddress(unsigned int port) { return "127.0.0.1:" + std::to_string(port); }

// Each handle gets a connection of its own: a subchannel shared with an
// earlier handle that found nobody listening would still be backing off and
// fail the next attempt without trying.
grpc::ChannelArguments OwnConnectionArguments() {
  grpc::ChannelArguments arguments;
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return arguments;
}

grpc::Status NotInitialized() {
  return grpc::Status(grpc::StatusCode::UNKNOWN, "The server object was not initialized.");
}

}  // namespace

TarrowServerObject::TarrowServerObject(unsigned int serverPort, unsigned int clientPort, bool* ok)
    : m_serverPort(serverPort), m_clientPort(clientPort) {
  auto channel = grpc::CreateCustomChannel(ServerAddress(serverPort), grpc::InsecureChannelCredentials(),
                                           OwnConnectionArguments());
  if (channel) m_stub = Tarrow::TarrowServer::NewStub(channel);
  if (ok) *ok = m_stub != nullptr;
}

TarrowServerObject::~TarrowServerObject() = default;

grpc::Status TarrowServerObject::SetHostInformation(const Tarrow::HostInformation& info,
                                                    Tarrow::Status* reply) {
  if (!m_stub) return NotInitialized();
  grpc::ClientContext context;
  return m_stub->SetHostInformation(&context, info, reply);
}

grpc::Status TarrowServerObject::GetServerInformation(Tarrow::ServerInformation* reply,
                                                      std::optional<std::chrono::milliseconds> timeout) {
  if (!m_stub) return NotInitialized();
  grpc::ClientContext context;
  if (timeout) context.set_deadline(std::chrono::system_clock::now() + *timeout);
  return m_stub->GetServerInformation(&context, Tarrow::GetServerInformationParams(), reply);
}

grpc::Status TarrowServerObject::Render(const Tarrow::RenderParams& request, Tarrow::Status* reply) {
  if (!m_stub) return NotInitialized();
  grpc::ClientContext context;
  return m_stub->Render(&context, request, reply);
}

grpc::Status TarrowServerObject::Shutdown() {
  if (!m_stub) return NotInitialized();
  grpc::ClientContext context;
  Tarrow::Status reply;
  return m_stub->Shutdown(&context, Tarrow::ShutdownParams(), &reply);
}

}  // namespace TWC
