#include "Tarrow/Client/InterProcessVideoHost.h"

#include <cstdint>
#include <string>

#include "Common/SharedMemory.h"
#include "Tarrow/Client/FrameViews.h"
#include "Tarrow/Common/Utility.h"

namespace TWC {

namespace {

// Only the server on this machine ever dials the frame service.
std::string ListeningAddress(unsigned int port) { return "127.0.0.1:" + std::to_string(port); }

// A frame obtained from the host, given back when it goes out of scope.
class HostFrame {
 public:
  HostFrame(IVideoHost* host, RenderInfo* info, FrameParams* params)
      : m_host(host), m_params(params), m_handle(host->GetFrame(info, params)) {}
  ~HostFrame() {
    if (m_handle) m_host->ReleaseFrame(m_handle, m_params);
  }
  HostFrame(const HostFrame&) = delete;
  HostFrame& operator=(const HostFrame&) = delete;
  bool HasPixels() const { return m_handle != nullptr && m_params->buffer != nullptr; }

 private:
  IVideoHost* m_host;
  FrameParams* m_params;
  void* m_handle;
};

}  // namespace

InterProcessVideoHost::InterProcessVideoHost(unsigned int clientPort, IFrameProcessor* processor)
    : m_processor(ComSmartPtr<IFrameProcessor>::Share(processor)) {
  m_thread = std::make_unique<std::thread>(&InterProcessVideoHost::ClientThread, this, clientPort);
}

InterProcessVideoHost::~InterProcessVideoHost() {
  WaitForTheadInitialization();
  ResetVideoHost();
  // No deadline: calls in flight finish before the server's wait returns.
  if (m_server) m_server->Shutdown();
  m_thread->join();
  m_thread.reset();
  m_processor.Reset();
}

void InterProcessVideoHost::ClientThread(unsigned int port) {
  grpc::ServerBuilder builder;
  builder.AddListeningPort(ListeningAddress(port), grpc::InsecureServerCredentials());
  // A port that another program listens on must fail to bind, not be shared.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  builder.RegisterService(this);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  grpc::Server* running = server.get();
  {
    std::lock_guard<std::mutex> lock(m_initMutex);
    m_server = std::move(server);
    m_initialized = true;
  }
  m_initCondition.notify_all();
  // The server is destroyed with this object, after the thread has ended.
  if (running) running->Wait();
}

void InterProcessVideoHost::WaitForTheadInitialization() {
  std::unique_lock<std::mutex> lock(m_initMutex);
  m_initCondition.wait(lock, [this] { return m_initialized; });
}

bool InterProcessVideoHost::IsInitialized() {
  WaitForTheadInitialization();
  return m_server != nullptr;
}

bool InterProcessVideoHost::SetVideoHost(IVideoHost* host) {
  if (!IsInitialized()) return false;
  CAutoLock lock(&m_hostLock);
  if (!host) m_host.Reset();
  else if (!m_host) m_host = ComSmartPtr<IVideoHost>::Share(host);
  return true;
}

void InterProcessVideoHost::ResetVideoHost() {
  ComSmartPtr<IVideoHost> released;
  {
    CAutoLock lock(&m_hostLock);
    released = std::move(m_host);
  }
}

ComSmartPtr<IVideoHost> InterProcessVideoHost::GetVideoHost() {
  CAutoLock lock(&m_hostLock);
  return m_host;
}

grpc::Status InterProcessVideoHost::GetFrame(grpc::ServerContext*, const Tarrow::GetFrameParams* request,
                                             Tarrow::GetFrameResponse* response) {
  ComSmartPtr<IVideoHost> host = GetVideoHost();
  if (!host || !request || !response) return grpc::Status::OK;
  uint32_t code = DeliverFrame(host.Get(), *request, response);
  response->mutable_status()->set_code(code);
  return grpc::Status::OK;
}

uint32_t InterProcessVideoHost::DeliverFrame(IVideoHost* host, const Tarrow::GetFrameParams& request,
                                             Tarrow::GetFrameResponse* response) {
  if (!request.has_renderinfo() || !request.has_framebuffer()) return Tarrow::EC_Fail;
  const Tarrow::FrameBuffer& target = request.framebuffer();
  if (!target.has_sharedmemory() || !target.has_frameparams()) return Tarrow::EC_Fail;

  RenderInfo info = TW::Utility::ConvertToVFXRenderInfo(request.renderinfo());
  FrameParams params = TW::Utility::ConvertToVFXFrameParams(target.frameparams());
  HostFrame frame(host, &info, &params);
  if (!frame.HasPixels()) return Tarrow::EC_Fail;
  const FrameParams source = AscendingRowsView(params);

  CSharedMemory segment;
  if (!segment.InitSharedMemory(target.sharedmemory().id(), false, target.sharedmemory().size())) {
    return Tarrow::EC_Fail;
  }

  // The frame goes into the segment packed: span = width x depth.
  const int64_t rowBytes = static_cast<int64_t>(source.width) * source.depth;
  if (rowBytes < 1 || rowBytes > INT32_MAX) return Tarrow::EC_Fail;
  FrameParams delivered = source;
  delivered.span = static_cast<int32_t>(rowBytes);
  delivered.buffer = segment.GetBuffer();
  Tarrow::FrameParams geometry;
  TW::Utility::ConvertToGrpcFrameParams(delivered, &geometry);
  // A geometry that would not fit even an unbounded segment is malformed.
  if (!TW::Utility::FrameFitsSegment(geometry, UINT64_MAX).ok()) return Tarrow::EC_Fail;
  *response->mutable_outputframeparams() = geometry;
  if (!TW::Utility::FrameFitsSegment(geometry, segment.GetCurrentSize()).ok()) return Tarrow::EC_MemoryIsNotEnough;
  return TW::Utility::CopyFrames(source, delivered, m_processor.Get()) ? Tarrow::EC_Success : Tarrow::EC_Fail;
}

}  // namespace TWC
