// The render service's request path and the wire conversions, with requests
// built from the fuzzer's bytes through protobuf. A render server's service
// lives in this process with its plug-in manager and effects loaded from the
// build tree; its frames are real shared-memory segments of this process.
//
// The first byte chooses the call: 0 sends the rest as the host information,
// anything else as a render request. A request names its segments by role
// ("in1", "in2", "out") and is handed this process's segment of that role;
// any other name becomes one that exists nowhere, so that no other process's
// segment is ever touched. After each call the conversions are checked: a
// record and its message convert back and forth unchanged, and a frame the
// client side puts into a segment passes the server's check of that segment.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Common/SharedMemory.h"
#include "Tarrow/Common/Outcome.h"
#include "Tarrow/Common/Utility.h"
#include "Tarrow/Server/StandaloneHost.h"
#include "Tarrow/Server/TarrowRpcServerImpl.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr unsigned int kSegmentSize = 1 << 18;
constexpr const char* kRoles[] = {"in1", "in2", "out"};
// No server listens here: a frame an effect asks the client for is refused at once.
constexpr int kClientPort = 1;

int ServerPort() { return 100000 + static_cast<int>(getpid()); }
std::string SegmentName(const std::string& role) { return "corvane-fuzz-" + std::to_string(getpid()) + "-" + role; }

// The service and the segments, made once; never destroyed, since the
// process ends in the fuzzer's exit. Segments go at exit.
struct Server {
  TarrowStandaloneHost host{static_cast<uint32_t>(getpid())};
  TarrowRpcServerImpl service{&host, ServerPort(), kClientPort};
  CSharedMemory segments[3];

  Server() {
    host.SetRunning(true);
    for (int i = 0; i < 3; ++i) {
      Fuzz::Require(segments[i].InitSharedMemory(SegmentName(kRoles[i]), true, kSegmentSize), "segments are made");
    }
    std::atexit(RemoveSegments);
  }
  static void RemoveSegments() {
    for (const char* role : kRoles) shm_unlink(CSharedMemory::SystemName(SegmentName(role)).c_str());
    shm_unlink(CSharedMemory::SystemName(TarrowRpcServerImpl::FrameSegmentName(ServerPort())).c_str());
  }
};

Server& TheServer() {
  static Server* server = new Server();
  return *server;
}

void NameSegment(Tarrow::FrameBuffer* buffer) {
  Tarrow::SharedMemoryParams* shared = buffer->mutable_sharedmemory();
  const char* const* role = std::find(std::begin(kRoles), std::end(kRoles), shared->id());
  shared->set_id(SegmentName(role != std::end(kRoles) ? *role : "absent"));
}

// The known fields of a message convert to the record and back unchanged.
void CheckFrameConversions(const Tarrow::FrameParams& message) {
  Tarrow::FrameParams back, expected = message;
  TW::Utility::ConvertToGrpcFrameParams(TW::Utility::ConvertToVFXFrameParams(message), &back);
  expected.DiscardUnknownFields();
  Fuzz::Require(back.SerializeAsString() == expected.SerializeAsString(), "frame geometry converts back unchanged");
}

// The same, but for the field number, which the record keeps in 16 bits.
void CheckRenderInfoConversions(const Tarrow::RenderInfo& message) {
  Tarrow::RenderInfo back, expected = message;
  TW::Utility::ConvertToGrpcRenderInfo(TW::Utility::ConvertToVFXRenderInfo(message), &back);
  expected.DiscardUnknownFields();
  expected.set_field(static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(message.field()) & 0xFFFFu)));
  Fuzz::Require(back.SerializeAsString() == expected.SerializeAsString(), "render information converts back");
}

// The client side puts a frame of the output's geometry (bounded to a small
// picture) into a segment; what it sends must pass the server's check.
void CheckClientFrame(const Tarrow::FrameParams& geometry) {
  FrameParams frame = TW::Utility::ConvertToVFXFrameParams(geometry);
  frame.width = std::clamp(frame.width, -4, 64);
  frame.height = std::clamp(frame.height, -4, 64);
  frame.depth = PixelFormatDepth(frame.format);
  frame.span = frame.width * frame.depth * (geometry.span() < 0 ? -1 : 1);
  std::vector<unsigned char> pixels(static_cast<size_t>(std::max(frame.width * frame.depth * frame.height, 1)));
  frame.buffer = geometry.span() < 0 ? pixels.data() + pixels.size() - std::max(frame.width * frame.depth, 0)
                                     : pixels.data();
  Tarrow::FrameBuffer buffer;
  CSharedMemory segment;
  const TW::Outcome put = TW::Utility::SetFrameBufferParams(frame, &buffer, &segment, nullptr, true, "output frame");
  if (!put.ok()) return;
  Fuzz::Require(TW::Utility::FrameFitsSegment(buffer.frameparams(), segment.GetCurrentSize()).ok(),
                "a frame the client sends fits its segment");
}

void CheckReply(const Tarrow::Status& reply) {
  Fuzz::Require(reply.code() <= Tarrow::EC_MemoryIsNotEnough, "the reply carries a known code");
  Fuzz::Require((reply.code() == Tarrow::EC_Success) == reply.message().empty(), "a refusal says why");
  Fuzz::Require(reply.message().find('\n') == std::string::npos, "a reason is one line");
}

void Render(const uint8_t* data, size_t size) {
  Tarrow::RenderParams request;
  if (!request.ParseFromArray(data, static_cast<int>(size))) return;
  for (Tarrow::FrameBuffer* buffer : {request.mutable_framein1(), request.mutable_framein2(), request.mutable_frameout()}) {
    NameSegment(buffer);
    CheckFrameConversions(buffer->frameparams());
  }
  CheckRenderInfoConversions(request.renderinfo());
  CheckClientFrame(request.frameout().frameparams());
  Tarrow::Status reply;
  const grpc::Status status = TheServer().service.Render(nullptr, &request, &reply);
  Fuzz::Require(status.ok(), "a render call is answered");
  CheckReply(reply);
}

void SetHostInformation(const uint8_t* data, size_t size) {
  Tarrow::HostInformation request;
  if (!request.ParseFromArray(data, static_cast<int>(size))) return;
  Tarrow::Status reply;
  TheServer().service.SetHostInformation(nullptr, &request, &reply);
  // What the client sends for a host description made from the request.
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  info.name = request.name().c_str();
  info.helpFile = request.helpfile().c_str();
  info.caps = request.caps();
  info.instanceID = request.instanceid();
  info.version = info.revision = info.build = -1;
  Tarrow::HostInformation sent;
  TW::Utility::ConvertToGrpcHostInfo(info, &sent);
  Fuzz::Require(sent.name() == request.name().c_str() && sent.caps() == request.caps(), "host information converts");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("CORVANE_ROOT", CORVANE_FUZZ_ROOT, 0);
  TheServer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == 0) SetHostInformation(data + 1, size - 1);
  else Render(data + 1, size - 1);
  return 0;
}
