// TarrowRpcServerImpl: the render service of the server program, and the host
// that effects see while they render in it.
//
// One object lives on the server thread for the life of the gRPC server. It
// loads the plug-in manager (through CLibLink) and gives the manager's GL
// resource manager to its VideoHostGL part, answers the four calls of the
// TarrowServer service, and runs every render on the gRPC thread that took
// the call, one render at a time, with the manager's GL context current on
// that thread for the render only: the effect is created afresh for each
// render, the client's frame segments are attached (their mappings kept
// while the client keeps the segments), the inputs are uploaded from them
// and the result is read back into the client's output segment. When an effect asks for another frame, the request
// is relayed to the client's TarrowClient service through a segment the
// server owns.
//
// Nothing the client sends is trusted: every frame geometry is checked
// against the segment that holds it before a pixel is read or written. A
// refused render is answered with the check that failed, in the reply's
// message, so that the client can tell its host why.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Common/HostInfoEx.h"
#include "Common/OpenGLHelpers/VideoHostGL.h"
#include "Common/Posix/LibLinkPosix.h"
#include "Common/SharedMemory.h"
#include "Tarrow/Common/Outcome.h"
#include "Tarrow/proto/tarrow.grpc.pb.h"

class TarrowStandaloneHost;
class VideoTarrow;

class TarrowRpcServerImpl final : public Tarrow::TarrowServer::Service, public VideoHostGL {
 public:
  // Smallest size of the segment for frames fetched from the client.
  static constexpr unsigned int kFrameSegmentMinimum = 1'000'000;

  // `host` is not owned and outlives the service. Loads the plug-in manager.
  TarrowRpcServerImpl(TarrowStandaloneHost* host, int serverPort, int clientPort);
  // Releases the plug-in manager (a render in progress completes first).
  ~TarrowRpcServerImpl() override;
  TarrowRpcServerImpl(const TarrowRpcServerImpl&) = delete;
  TarrowRpcServerImpl& operator=(const TarrowRpcServerImpl&) = delete;

  // TarrowServer
  grpc::Status SetHostInformation(grpc::ServerContext* context, const Tarrow::HostInformation* request,
                                  Tarrow::Status* reply) override;
  grpc::Status GetServerInformation(grpc::ServerContext* context, const Tarrow::GetServerInformationParams* request,
                                    Tarrow::ServerInformation* reply) override;
  // Renders on the calling thread; the outcome is the code of the reply
  // (EC_Success, EC_Fail or EC_EffectDoesNotWorkOnGPU, or EC_ServerShutDown
  // once the server was asked to end) with, for every refusal, the reason in
  // its message; the gRPC status is OK. Overlapping calls take turns.
  grpc::Status Render(grpc::ServerContext* context, const Tarrow::RenderParams* request,
                      Tarrow::Status* reply) override;
  grpc::Status Shutdown(grpc::ServerContext* context, const Tarrow::ShutdownParams* request,
                        Tarrow::Status* reply) override;

  // IVideoHost. The object is not reference-counted: it lives on the server
  // thread's stack. Parameters live in the per-render host.
  HRESULT QueryInterface(const _GUID& iid, void** out) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  bool GetParam(unsigned int, EffectParam*, ParamType) override { return false; }
  bool SetParam(unsigned int, EffectParam*, bool) override { return false; }
  // Fetches a frame from the client; the buffer is given back with ReleaseFrame.
  void* GetFrame(RenderInfo* when, FrameParams* frame) override;
  bool ReleaseFrame(void* handle, FrameParams* frame) override;
  void OnCustomUIEvent(UICallbackParams*) override {}
  HostInfo GetHostInfo() override;

  // The logical name of the segment for frames fetched from the client.
  static std::string FrameSegmentName(int serverPort);

 private:
  // An effect created for one render, its host and its parameter defaults in
  // enumeration order.
  struct CreatedEffect {
    ComSmartPtr<IVideoEffect> effect;
    ComSmartPtr<VideoTarrow> host;
    std::vector<EffectParam> defaults;
  };

  // A frame of a request, attached for the render. The render reads and
  // writes the segment itself, except a float output, which it writes into
  // the private copy `pixels` first. The mapping and the copy are kept for
  // the next render, which attaches again only when it names another segment
  // or the client has unlinked this one.
  struct AttachedFrame {
    FrameParams frame{};
    std::unique_ptr<CSharedMemory> segment;
    std::vector<unsigned char> pixels;
  };

  CreatedEffect CreateEffect(const std::string& family, uint32_t effectId);
  // Every check of the request, then the render; a failure says which check
  // failed.
  TW::Outcome RenderEffect(const Tarrow::RenderParams& request);
  TW::Outcome RenderGL(IVideoGPUEffect* effect, VideoTarrow* host, const FrameParams* in1, const FrameParams* in2,
                       FrameParams* out, RenderInfo* info);
  // Attaches to the segment a frame of the request names (keeping the mapping
  // `attached` already holds of it) and checks that the frame's geometry lies
  // inside it; `what` names the frame in the reason. `attached` holds the
  // segment when only the geometry check failed.
  static TW::Outcome CreateFrameParams(const Tarrow::FrameBuffer& buffer, const char* what,
                                       AttachedFrame* attached);
  // Points the output at what the read-back writes: its segment, or for a
  // float output its private copy. Both are zeroed first when `zero` is set
  // (the read-back will not cover them). Fails when the segment was cut short.
  static TW::Outcome PrepareOutput(AttachedFrame* out, bool zero);
  // The reason a render failed: a segment of the request that is no longer
  // whole (the client cut it short), else `failure`.
  TW::Outcome CutShortOr(const TW::Outcome& failure) const;
  // Keeps the name of a segment a client handed the server (the latest ones).
  void RememberHandedSegment(const std::string& name);
  // Asks the client for a frame into the frame segment, with one more try in
  // a larger segment when the client says the frame does not fit.
  bool RequestFrameFromClient(Tarrow::GetFrameParams* request, Tarrow::GetFrameResponse* reply);
  bool MakeFrameSegment(uint64_t size);
  void FreeFetchedFrames();
  void CleanUp();

  TarrowStandaloneHost* m_host;
  IZoetra2* m_manager = nullptr;
  std::unique_ptr<CLibLink> m_link;
  CHostInfoEx m_hostInfo;
  int m_serverPort;
  int m_clientPort;
  // Held for the whole of a Render or SetHostInformation call, so that
  // renders take turns at the one GL context and the members below, and the
  // host information never changes under a render.
  std::mutex m_callMutex;
  std::unique_ptr<Tarrow::TarrowClient::Stub> m_clientStub;  // guarded by m_callMutex
  CSharedMemory m_frameSegment;                               // guarded by m_callMutex
  std::set<unsigned char*> m_fetchedFrames;                   // guarded by m_callMutex
  std::vector<std::string> m_handedSegments;                  // guarded by m_callMutex, oldest first
  AttachedFrame m_in1, m_in2, m_out;                          // guarded by m_callMutex
};
