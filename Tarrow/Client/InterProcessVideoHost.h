// TWC::InterProcessVideoHost: the frame service of one server. A gRPC server
// on the server's client port that answers the server's requests for further
// frames from the editing application's host of the render in flight.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <grpcpp/grpcpp.h>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Tarrow/proto/tarrow.grpc.pb.h"

namespace TWC {

// Owns its service thread and the gRPC server it runs; holds a reference to
// the frame processor and, while a render is in flight, to that render's
// host. GetFrame runs on gRPC worker threads and reaches the host only under
// the host lock, through a reference of its own.
class InterProcessVideoHost final : public Tarrow::TarrowClient::Service {
 public:
  // Starts listening on 127.0.0.1:`clientPort` on a thread of its own.
  // `processor` may be null (frames are then copied row by row).
  InterProcessVideoHost(unsigned int clientPort, IFrameProcessor* processor);
  // Stops the server (calls in flight finish first) and joins the thread.
  ~InterProcessVideoHost() override;
  InterProcessVideoHost(const InterProcessVideoHost&) = delete;
  InterProcessVideoHost& operator=(const InterProcessVideoHost&) = delete;

  // Copies the requested frame from the current host into the server's
  // segment; the outcome is the status code of the reply. Always gRPC OK.
  grpc::Status GetFrame(grpc::ServerContext* context, const Tarrow::GetFrameParams* request,
                        Tarrow::GetFrameResponse* response) override;

  // Makes `host` the current host when none is (null releases the current
  // one). False when the service has no gRPC server.
  bool SetVideoHost(IVideoHost* host);
  void ResetVideoHost();
  // A new reference to the current host, or empty.
  ComSmartPtr<IVideoHost> GetVideoHost();

  // Whether the gRPC server runs (after waiting for the thread to try).
  bool IsInitialized();
  // Waits until the service thread has tried to start the gRPC server.
  void WaitForTheadInitialization();

 private:
  void ClientThread(unsigned int port);
  // The status code of one frame request answered from `host`.
  uint32_t DeliverFrame(IVideoHost* host, const Tarrow::GetFrameParams& request,
                        Tarrow::GetFrameResponse* response);

  std::mutex m_initMutex;
  std::condition_variable m_initCondition;
  bool m_initialized = false;
  std::unique_ptr<grpc::Server> m_server;
  ComSmartPtr<IVideoHost> m_host;
  CCritSect m_hostLock;
  ComSmartPtr<IFrameProcessor> m_processor;
  std::unique_ptr<std::thread> m_thread;
};

// Releases the frame service's current host when a render leaves its scope.
class AutoVideoHostSetter {
 public:
  explicit AutoVideoHostSetter(InterProcessVideoHost* service) : m_service(service) {}
  ~AutoVideoHostSetter() {
    if (m_service) m_service->ResetVideoHost();
  }
  AutoVideoHostSetter(const AutoVideoHostSetter&) = delete;
  AutoVideoHostSetter& operator=(const AutoVideoHostSetter&) = delete;

 private:
  InterProcessVideoHost* m_service;
};

}  // namespace TWC
