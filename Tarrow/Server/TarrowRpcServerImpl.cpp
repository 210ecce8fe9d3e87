#include "Tarrow/Server/TarrowRpcServerImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include <grpcpp/grpcpp.h>

#include "Common/FaultGuard.h"
#include "Common/OpenGLHelpers/GPURender.h"
#include "Common/ProcessesWatcher.h"
#include "Tarrow/Common/Utility.h"
#include "Tarrow/Server/StandaloneHost.h"
#include "Tarrow/Server/VideoTarrow.h"

namespace {

// An effect that keeps answering EnumParam is not enumerated past this many parameters.
constexpr unsigned int kMaxParams = 4096;

constexpr char kFrameSegmentPrefix[] = "TarrowRpcServerImpl_GetFrame_{626DA432-A867-49A5-ADA0-8F95A82FCB32}_";
// How many names of the segments clients handed the server it keeps, to
// unlink them when its client is gone.
constexpr size_t kHandedSegmentsKept = 16;

// The size of `rows` rows of `span` bytes, always positive; 0 when it does not
// fit a segment (whose size is 32-bit).
uint64_t SegmentBytes(int64_t rows, int64_t span) {
  int64_t bytes = rows * span;
  if (bytes < 0) bytes = -bytes;
  return bytes > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint64_t>(bytes);
}

// The effect's name for a reason; an effect may answer null.
std::string SafeName(IVideoEffect* effect) {
  const char* name = effect ? effect->GetName() : nullptr;
  return name ? std::string(name, strnlen(name, 256)) : std::string();
}

// Whether the manager takes `family` for the out-of-process variant of a
// family: a name ending in " [OOP]" after at least one character.
bool IsOutOfProcessFamily(const std::string& family) {
  static constexpr std::string_view kSuffix = " [OOP]";
  return family.size() > kSuffix.size() && family.ends_with(kSuffix);
}

// The bytes a frame takes from its first row to the end of its last row
// (FrameFitsSegment has checked that they lie in its segment).
size_t FrameExtent(const FrameParams& frame) {
  return static_cast<size_t>(frame.span) * static_cast<size_t>(frame.height - 1) +
         static_cast<size_t>(frame.width) * static_cast<size_t>(frame.depth);
}

// The render cuts the first input and the output to the size they have in
// common; the second input is cut to it as well, so that all three frames
// are seen alike (one that is smaller keeps its own size).
void CutToCommonSize(const FrameParams& in1, const FrameParams& out, FrameParams* in2) {
  in2->width = std::min({in2->width, in1.width, out.width});
  in2->height = std::min({in2->height, in1.height, out.height});
}

// Whether the read-back of a render writes every byte of the output: the
// first input covers the output and the output's rows have no padding.
bool ReadBackCoversOutput(const FrameParams& in1, const FrameParams& out) {
  return in1.width >= out.width && in1.height >= out.height &&
         static_cast<int64_t>(out.span) == static_cast<int64_t>(out.width) * out.depth;
}

// Whether `segment` maps the segment a message names, at its size, and that
// segment is still linked (a client that unlinked it may have made another
// one under the same name).
bool IsAttachedTo(const CSharedMemory* segment, const Tarrow::SharedMemoryParams& shared) {
  return segment && segment->GetName() == shared.id() && segment->GetCurrentSize() == shared.size() &&
         segment->IsLinked();
}

// Whether the read-back writes the output's segment itself: 8-bit rows are
// written only by the fault-guarded loops of the resource manager, float rows
// by the driver, which must not meet a segment cut short (it would end the
// process): those go through a private copy.
bool ReadsBackIntoSegment(const FrameParams& out) { return out.depth == 4; }

constexpr char kOutputCutShort[] = "output frame: its segment was cut short while the result was written into it";

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

TarrowRpcServerImpl::TarrowRpcServerImpl(TarrowStandaloneHost* host, int serverPort, int clientPort)
    : m_host(host), m_link(std::make_unique<CLibLink>()), m_serverPort(serverPort), m_clientPort(clientPort) {
  if (m_link->Load()) m_manager = m_link->GetManager();
  SetRManagerGL(m_manager ? m_link->GetResourceManagerGL() : nullptr);
}

TarrowRpcServerImpl::~TarrowRpcServerImpl() { CleanUp(); }

std::string TarrowRpcServerImpl::FrameSegmentName(int serverPort) {
  return kFrameSegmentPrefix + std::to_string(serverPort);
}

// ---------------------------------------------------------------------------
// Service calls

grpc::Status TarrowRpcServerImpl::SetHostInformation(grpc::ServerContext*, const Tarrow::HostInformation* request,
                                                     Tarrow::Status* reply) {
  std::lock_guard<std::mutex> turn(m_callMutex);
  reply->set_code(Tarrow::EC_Fail);
  if (!m_manager) return grpc::Status(grpc::StatusCode::CANCELLED, "the render server has no plug-in manager");

  HostInfoEx info{};
  info.size = kHostInfoExSize;
  info.name = request->name().c_str();
  info.helpFile = request->helpfile().c_str();
  info.caps = request->caps();
  info.instanceID = request->instanceid();
  info.version = info.revision = info.build = -1;
  info.copyRight = nullptr;
  if (request->has_productversion()) {
    const Tarrow::ProductVersion& product = request->productversion();
    info.version = product.version();
    info.revision = product.revision();
    info.build = product.build();
    info.copyRight = product.copyright().c_str();
  }
  m_hostInfo.SetHostInfoEx(&info);
  if (!m_manager->SetHostInformation(&info)) {
    return grpc::Status(grpc::StatusCode::CANCELLED, "the plug-in manager refused the host information");
  }
  reply->set_code(Tarrow::EC_Success);
  return grpc::Status::OK;
}

grpc::Status TarrowRpcServerImpl::GetServerInformation(grpc::ServerContext*, const Tarrow::GetServerInformationParams*,
                                                       Tarrow::ServerInformation* reply) {
  reply->set_serverprocessid(static_cast<uint32_t>(Common::ProcessesWatcher::getCurrentProcessID()));
  reply->set_clientprocessid(m_host->GetProcessId());
  reply->set_port(static_cast<uint32_t>(m_serverPort));
  return grpc::Status::OK;
}

grpc::Status TarrowRpcServerImpl::Render(grpc::ServerContext*, const Tarrow::RenderParams* request,
                                         Tarrow::Status* reply) {
  std::lock_guard<std::mutex> turn(m_callMutex);
  if (!m_host->IsRunning()) {
    // Asked to shut down: the program ends within a moment, so nothing new is started.
    TW::Outcome::Failure("the render server is shutting down", Tarrow::EC_ServerShutDown).WriteTo(reply);
    return grpc::Status::OK;
  }
  // The render runs on the thread that took the call: the GL session makes
  // the manager's context current here and releases it before the turn ends.
  TW::Outcome outcome = request ? RenderEffect(*request) : TW::Outcome::Failure("the call carried no request");
  FreeFetchedFrames();  // the effect is gone; no frame it fetched can be used any more
  outcome.WriteTo(reply);
  return grpc::Status::OK;
}

grpc::Status TarrowRpcServerImpl::Shutdown(grpc::ServerContext*, const Tarrow::ShutdownParams*, Tarrow::Status*) {
  m_host->SetRunning(false);
  return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Renders

TW::Outcome TarrowRpcServerImpl::RenderEffect(const Tarrow::RenderParams& request) {
  if (!request.has_effectinfo()) return TW::Outcome::Failure("the request names no effect");
  if (!m_manager) return TW::Outcome::Failure("the render server has no plug-in manager");
  const Tarrow::EffectInfo& effectInfo = request.effectinfo();
  // The manager is handed the family as a C string: it is checked as the
  // manager will see it, up to the first zero byte.
  const std::string family(effectInfo.family().c_str());
  if (IsOutOfProcessFamily(family)) {
    // The manager would load the client bundle into the server for it, whose
    // copy of the wire schema cannot be registered beside the server's own.
    return TW::Outcome::Failure("family " + TW::Quoted(family) +
                                " renders out of process; the render server renders only in-process families");
  }
  CreatedEffect created = CreateEffect(family, effectInfo.effectid());
  if (!created.effect || !created.host) {
    return TW::Outcome::Failure("the plug-in manager has no effect " + std::to_string(effectInfo.effectid()) +
                                " in family " + TW::Quoted(effectInfo.family()));
  }

  ComSmartPtr<IVideoGPUEffect> gpu;
  if (!IsSupportedGL(created.effect.Get(), gpu.Receive(), nullptr) || !gpu) {
    return TW::Outcome::Failure("effect " + std::to_string(effectInfo.effectid()) + " " +
                                    TW::Quoted(SafeName(created.effect.Get())) + " of family " +
                                    TW::Quoted(effectInfo.family()) + " does not render on the GPU",
                                Tarrow::EC_EffectDoesNotWorkOnGPU);
  }

  for (const Tarrow::EffectParam& param : request.param()) {
    if (param.index() >= created.defaults.size()) continue;
    EffectParam value = created.defaults[param.index()];
    const int64_t data = param.data();
    std::memcpy(value.data, &data, sizeof value.data);
    created.host->SetParam(param.index(), &value, false);
  }
  if (auto uniqueId = created.effect.Query<IEffectUniqueId>(IID_EffectUniqueId)) {
    uniqueId->SetId(request.uniqueeffectid());
  }

  if (!request.has_framein1()) return TW::Outcome::Failure("the request has no first input frame");
  if (!request.has_frameout()) return TW::Outcome::Failure("the request has no output frame");
  if (!request.has_renderinfo()) return TW::Outcome::Failure("the request has no render information");
  AttachedFrame &in1 = m_in1, &out = m_out, &in2 = m_in2;
  in2.frame = FrameParams{};
  TW::Outcome attached = CreateFrameParams(request.framein1(), "first input frame", &in1);
  if (attached.ok()) attached = CreateFrameParams(request.frameout(), "output frame", &out);
  if (!attached.ok()) return attached;
  if (request.has_framein2()) {
    attached = CreateFrameParams(request.framein2(), "second input frame", &in2);
    // A second frame that cannot be attached is left out; one that was
    // attached but does not fit its segment is refused like any other.
    if (!attached.ok() && in2.segment) return attached;
    if (!attached.ok()) in2.frame = FrameParams{};
  }
  for (const AttachedFrame* frame : {&in1, &in2, &out}) {
    if (frame->segment && frame->frame.buffer) RememberHandedSegment(frame->segment->GetName());
  }
  // The client may cut its segments short at any moment: the upload reads
  // the input segments and the read-back writes the output segment only
  // under fault guards (Common/FaultGuard.h), so that such a cut fails the
  // render, which then says which segment was cut.
  TW::Outcome prepared = PrepareOutput(&out, !ReadBackCoversOutput(in1.frame, out.frame));
  if (!prepared.ok()) return prepared;
  const bool hasSecond = in2.frame.buffer != nullptr;
  if (hasSecond) CutToCommonSize(in1.frame, out.frame, &in2.frame);
  RenderInfo info = TW::Utility::ConvertToVFXRenderInfo(request.renderinfo());

  TW::Outcome rendered = RenderGL(gpu.Get(), created.host.Get(), &in1.frame, hasSecond ? &in2.frame : nullptr,
                                  &out.frame, &info);
  if (!rendered.ok()) return CutShortOr(rendered);
  if (out.frame.buffer != out.segment->GetBuffer() &&
      !FaultGuard::Copy(out.segment->GetBuffer(), out.pixels.data(), out.pixels.size())) {
    return TW::Outcome::Failure(kOutputCutShort);
  }
  return TW::Outcome::Success();
}

TW::Outcome TarrowRpcServerImpl::PrepareOutput(AttachedFrame* out, bool zero) {
  const size_t extent = FrameExtent(out->frame);
  if (ReadsBackIntoSegment(out->frame)) {
    if (zero && !FaultGuard::Fill(out->segment->GetBuffer(), 0, extent)) {
      return TW::Outcome::Failure(kOutputCutShort);
    }
    return TW::Outcome::Success();
  }
  // The private copy keeps its memory from render to render: resizing it to
  // the same extent touches no byte.
  out->pixels.resize(extent);
  if (zero) std::fill(out->pixels.begin(), out->pixels.end(), 0);
  out->frame.buffer = out->pixels.data();
  return TW::Outcome::Success();
}

TW::Outcome TarrowRpcServerImpl::CutShortOr(const TW::Outcome& failure) const {
  if (m_in1.segment && !m_in1.segment->IsWhole()) {
    return TW::Outcome::Failure("first input frame: its segment was cut short while it was read");
  }
  if (m_in2.frame.buffer && m_in2.segment && !m_in2.segment->IsWhole()) {
    return TW::Outcome::Failure("second input frame: its segment was cut short while it was read");
  }
  if (m_out.segment && !m_out.segment->IsWhole()) return TW::Outcome::Failure(kOutputCutShort);
  return failure;
}

void TarrowRpcServerImpl::RememberHandedSegment(const std::string& name) {
  if (std::find(m_handedSegments.begin(), m_handedSegments.end(), name) != m_handedSegments.end()) return;
  m_handedSegments.push_back(name);
  if (m_handedSegments.size() > kHandedSegmentsKept) m_handedSegments.erase(m_handedSegments.begin());
}

TarrowRpcServerImpl::CreatedEffect TarrowRpcServerImpl::CreateEffect(const std::string& family, uint32_t effectId) {
  CreatedEffect created;
  created.effect.Reset(m_manager->CreateEffect(family.c_str(), effectId));
  if (!created.effect) return CreatedEffect{};
  created.host.Reset(new VideoTarrow(this));
  for (unsigned int i = 0; i < kMaxParams; ++i) {
    EffectParamSetup setup{};
    if (!created.effect->EnumParam(i, &setup)) break;
    if (setup.defaultValue.type != kParamGroup) created.host->SetParam(i, &setup.defaultValue, false);
    created.defaults.push_back(setup.defaultValue);
  }
  return created;
}

TW::Outcome TarrowRpcServerImpl::RenderGL(IVideoGPUEffect* effect, VideoTarrow* host, const FrameParams* in1,
                                          const FrameParams* in2, FrameParams* out, RenderInfo* info) {
  // The manager's own context: the server has none of its own.
  GPURender::Session session(*this, GLSessionInfo{}, true);
  if (!session.Context()) return TW::Outcome::Failure("the render server could not get an OpenGL context");
  const HRESULT result = GPURender::RenderFrames(*this, host, session.Context(), effect, in1, in2, out, info);
  if (result >= 0) return TW::Outcome::Success();
  return TW::Outcome::Failure("the GPU render of effect " + TW::Quoted(SafeName(effect)) + " failed (" +
                              Hex(static_cast<uint32_t>(result)) + ")");
}

TW::Outcome TarrowRpcServerImpl::CreateFrameParams(const Tarrow::FrameBuffer& buffer, const char* what,
                                                   AttachedFrame* attached) {
  if (!buffer.has_frameparams()) return TW::Outcome::Failure(std::string(what) + " has no geometry");
  if (!buffer.has_sharedmemory()) return TW::Outcome::Failure(std::string(what) + " names no segment");
  attached->frame = FrameParams{};
  const Tarrow::SharedMemoryParams& shared = buffer.sharedmemory();
  if (!IsAttachedTo(attached->segment.get(), shared)) {
    attached->segment.reset();
    auto segment = std::make_unique<CSharedMemory>();
    if (!segment->InitSharedMemory(shared.id(), false, shared.size())) {
      return TW::Outcome::Failure(std::string(what) + ": segment " + TW::Quoted(shared.id()) + " of " +
                                  std::to_string(shared.size()) + " bytes cannot be attached");
    }
    attached->segment = std::move(segment);
  }
  TW::Outcome fits =
      TW::Utility::FrameFitsSegment(buffer.frameparams(), attached->segment->GetCurrentSize(), what);
  if (!fits.ok()) return fits;
  attached->frame = TW::Utility::ConvertToVFXFrameParams(buffer.frameparams());
  attached->frame.buffer = attached->segment->GetBuffer();
  return TW::Outcome::Success();
}

void TarrowRpcServerImpl::CleanUp() {
  // A render still running holds the turn; the service goes after it.
  std::lock_guard<std::mutex> turn(m_callMutex);
  for (AttachedFrame* frame : {&m_in1, &m_in2, &m_out}) frame->segment.reset();
  FreeFetchedFrames();
  SetRManagerGL(nullptr);
  m_manager = nullptr;
  m_link.reset();
  m_frameSegment.FreeSharedMemory();
  // A client that is gone cannot unlink its segments any more; those it
  // handed this server are unlinked for it (when they are still this user's).
  if (m_host->IsClientGone()) {
    for (const std::string& name : m_handedSegments) CSharedMemory::RemoveOwnSegment(name);
  }
}

// ---------------------------------------------------------------------------
// Host operations

HRESULT TarrowRpcServerImpl::QueryInterface(const _GUID& iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_VideoHost) || IsEqualGUID(iid, IID_VideoHostGL)) {
    *out = static_cast<VideoHostGL*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HostInfo TarrowRpcServerImpl::GetHostInfo() { return m_hostInfo.GetHostInfo(); }

void* TarrowRpcServerImpl::GetFrame(RenderInfo* when, FrameParams* frame) {
  if (!frame) return nullptr;
  if (!m_clientStub) {
    // The frame service listens on the loopback address itself, which needs
    // no name look-up.
    m_clientStub = Tarrow::TarrowClient::NewStub(grpc::CreateChannel(
        "127.0.0.1:" + std::to_string(m_clientPort), grpc::InsecureChannelCredentials()));
  }
  uint64_t needed = SegmentBytes(frame->height, frame->span);
  if (needed == 0 && frame->height != 0 && frame->span != 0) return nullptr;  // larger than any segment
  if (needed < kFrameSegmentMinimum) needed = kFrameSegmentMinimum;
  if (m_frameSegment.GetCurrentSize() < needed && !MakeFrameSegment(needed)) return nullptr;

  Tarrow::GetFrameParams request;
  if (when) TW::Utility::ConvertToGrpcRenderInfo(*when, request.mutable_renderinfo());
  Tarrow::FrameBuffer* buffer = request.mutable_framebuffer();
  buffer->mutable_sharedmemory()->set_id(m_frameSegment.GetName());
  buffer->mutable_sharedmemory()->set_size(m_frameSegment.GetCurrentSize());
  TW::Utility::ConvertToGrpcFrameParams(*frame, buffer->mutable_frameparams());

  Tarrow::GetFrameResponse reply;
  if (!RequestFrameFromClient(&request, &reply)) return nullptr;

  // The client says where the frame lies in our segment; it must lie inside.
  // The effect is handed height x span bytes, padding of the last row
  // included, so those are what must lie in the segment and what is copied.
  const Tarrow::FrameParams& written = reply.outputframeparams();
  if (!TW::Utility::FrameFitsSegment(written, m_frameSegment.GetCurrentSize()).ok()) return nullptr;
  const uint64_t bytes = static_cast<uint64_t>(written.height()) * static_cast<uint64_t>(written.span());
  if (bytes > m_frameSegment.GetCurrentSize()) return nullptr;
  // The client can truncate the segment while it is read; one that was cut
  // short is let go, and the next frame gets a new one.
  std::unique_ptr<unsigned char[]> pixels(new unsigned char[bytes]);
  if (!FaultGuard::Copy(pixels.get(), m_frameSegment.GetBuffer(), bytes)) {
    m_frameSegment.FreeSharedMemory();
    return nullptr;
  }
  m_fetchedFrames.insert(pixels.get());
  *frame = TW::Utility::ConvertToVFXFrameParams(written);
  frame->buffer = pixels.get();
  return pixels.release();
}

bool TarrowRpcServerImpl::RequestFrameFromClient(Tarrow::GetFrameParams* request, Tarrow::GetFrameResponse* reply) {
  {
    grpc::ClientContext context;
    if (!m_clientStub->GetFrame(&context, *request, reply).ok()) return false;
  }
  if (reply->status().code() == Tarrow::EC_MemoryIsNotEnough && reply->has_outputframeparams()) {
    const Tarrow::FrameParams& needed = reply->outputframeparams();
    const uint64_t size = SegmentBytes(needed.height(), needed.span());
    if (size == 0 || !MakeFrameSegment(size)) return false;
    request->mutable_framebuffer()->mutable_sharedmemory()->set_size(m_frameSegment.GetCurrentSize());
    reply->Clear();
    grpc::ClientContext context;
    if (!m_clientStub->GetFrame(&context, *request, reply).ok()) return false;
  }
  return reply->status().code() == Tarrow::EC_Success && reply->has_outputframeparams();
}

bool TarrowRpcServerImpl::MakeFrameSegment(uint64_t size) {
  m_frameSegment.FreeSharedMemory();
  const std::string name = FrameSegmentName(m_serverPort);
  const auto bytes = static_cast<unsigned int>(size);
  // A segment already under the name was left by a server of this port that
  // was killed (this user's: it is replaced) or made by another user (left
  // alone: the segment takes a fresh name, which the frame request carries).
  if (CSharedMemory::RemoveOwnSegment(name)) {
    if (m_frameSegment.InitSharedMemory(name, true, bytes) && m_frameSegment.IsOwner()) return true;
    m_frameSegment.FreeSharedMemory();
  }
  return TW::Utility::CreateUniqueSegment(&m_frameSegment, name + "_", &m_frameSegment, bytes);
}

bool TarrowRpcServerImpl::ReleaseFrame(void* handle, FrameParams*) {
  // Only buffers handed out by GetFrame are freed; anything else is left alone.
  auto found = m_fetchedFrames.find(static_cast<unsigned char*>(handle));
  if (found == m_fetchedFrames.end()) return false;
  delete[] * found;
  m_fetchedFrames.erase(found);
  return true;
}

void TarrowRpcServerImpl::FreeFetchedFrames() {
  for (unsigned char* pixels : m_fetchedFrames) delete[] pixels;
  m_fetchedFrames.clear();
}
