// A small client of the render server, for scripts:
//   tarrow-call <port> info      prints the server's information
//   tarrow-call <port> shutdown  asks the server to end
// Exits with 0 when the call succeeded, 1 when it failed, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <grpcpp/grpcpp.h>

#include "Tarrow/proto/tarrow.grpc.pb.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tarrow-call <port> info|shutdown\n");
  return 2;
}

int Fail(const grpc::Status& status) {
  std::fprintf(stderr, "tarrow-call: %s\n", status.error_message().c_str());
  return 1;
}

int Info(Tarrow::TarrowServer::Stub& stub) {
  grpc::ClientContext context;
  Tarrow::ServerInformation reply;
  grpc::Status status = stub.GetServerInformation(&context, Tarrow::GetServerInformationParams(), &reply);
  if (!status.ok()) return Fail(status);
  std::printf("serverProcessId=%u clientProcessId=%u port=%u\n", reply.serverprocessid(),
              reply.clientprocessid(), reply.port());
  return 0;
}

int Shutdown(Tarrow::TarrowServer::Stub& stub) {
  grpc::ClientContext context;
  Tarrow::Status reply;
  grpc::Status status = stub.Shutdown(&context, Tarrow::ShutdownParams(), &reply);
  if (!status.ok()) return Fail(status);
  if (reply.code() != Tarrow::EC_Success) {
    std::fprintf(stderr, "tarrow-call: shutdown answered code %u: %s\n", reply.code(), reply.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  char* end = nullptr;
  long port = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || port <= 0 || port > 65535) return Usage();

  auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
  Tarrow::TarrowServer::Stub stub(channel);
  std::string command = argv[2];
  if (command == "info") return Info(stub);
  if (command == "shutdown") return Shutdown(stub);
  return Usage();
}
