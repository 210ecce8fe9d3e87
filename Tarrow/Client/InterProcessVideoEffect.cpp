#include "Tarrow/Client/InterProcessVideoEffect.h"

#include <cstring>
#include <string>
#include <vector>

#include "Tarrow/Client/FrameViews.h"
#include "Tarrow/Client/InterProcessVideoHost.h"
#include "Tarrow/Client/SegmentsAtExit.h"
#include "Tarrow/Client/TarrowServerObject.h"
#include "Tarrow/Common/Utility.h"

namespace TWC {

InterProcessVideoEffect::InterProcessVideoEffect(std::shared_ptr<TarrowServerObject> server,
                                                 std::shared_ptr<InterProcessVideoHost> frameService)
    : m_server(std::move(server)), m_frameService(std::move(frameService)) {}

InterProcessVideoEffect::~InterProcessVideoEffect() { SegmentsAtExit::Forget(this); }

TW::Outcome InterProcessVideoEffect::Render(IVideoEffect* effect, const char* family, unsigned int id,
                                            IVideoHost* host, const FrameParams* in1, const FrameParams* in2,
                                            const FrameParams* out, const RenderInfo* info,
                                            IFrameProcessor* processor) {
  if (!effect || !in1 || !out) return TW::Outcome::Failure("the render was given no effect, first input or output");
  if (!m_server) return TW::Outcome::Failure("the renderer has no render server");
  CAutoLock renderLock(&m_renderLock);

  // Frame requests of the server reach this render's host until the call ends.
  AutoVideoHostSetter hostSetter(m_frameService.get());
  if (m_frameService) m_frameService->SetVideoHost(host);

  Tarrow::RenderParams request;
  TW::Outcome built = BuildRequest(effect, family, id, host, in1, in2, out, info, processor, &request);
  RecordSegments();
  if (!built.ok()) return built;

  Tarrow::Status reply;
  const grpc::Status status = m_server->Render(request, &reply);
  TW::Outcome answer = TW::Outcome::FromReply(status, reply);
  if (!answer.ok()) return answer;

  // The result comes back in the address order the inputs went out in.
  FrameParams result = TW::Utility::ConvertToVFXFrameParams(request.frameout().frameparams());
  result.buffer = m_out.GetBuffer();
  if (!TW::Utility::CopyFrames(result, AscendingRowsView(*out), processor)) {
    return TW::Outcome::Failure("the rendered frame could not be copied into the host's output");
  }
  return TW::Outcome::Success();
}

TW::Outcome InterProcessVideoEffect::BuildRequest(IVideoEffect* effect, const char* family, unsigned int id,
                                                  IVideoHost* host, const FrameParams* in1, const FrameParams* in2,
                                                  const FrameParams* out, const RenderInfo* info,
                                                  IFrameProcessor* processor, Tarrow::RenderParams* request) {
  // A segment unlinked meanwhile (by a signal the host then handled) could
  // no longer be attached by the server: it is let go and made anew.
  for (CSharedMemory* segment : {&m_in1, &m_in2, &m_out}) {
    if (segment->IsInited() && !segment->IsLinked()) segment->FreeSharedMemory();
  }
  Tarrow::EffectInfo* effectInfo = request->mutable_effectinfo();
  effectInfo->set_family(family ? family : "");
  effectInfo->set_effectid(id);

  TW::Outcome placed = TW::Utility::SetFrameBufferParams(*in1, request->mutable_framein1(), &m_in1, processor, true,
                                                         "first input frame");
  if (placed.ok() && in2) {
    placed = TW::Utility::SetFrameBufferParams(*in2, request->mutable_framein2(), &m_in2, processor, true,
                                               "second input frame");
  }
  // The output segment is only reserved and described; the server fills it.
  if (placed.ok()) {
    placed = TW::Utility::SetFrameBufferParams(*out, request->mutable_frameout(), &m_out, nullptr, false,
                                               "output frame");
  }
  if (!placed.ok()) return placed;

  if (info) TW::Utility::ConvertToGrpcRenderInfo(*info, request->mutable_renderinfo());
  if (host) FillEffectParameters(effect, host, request);

  ComSmartPtr<IVideoEffect> self = ComSmartPtr<IVideoEffect>::Share(effect);
  ComSmartPtr<IEffectUniqueId> uniqueId = self.Query<IEffectUniqueId>(IID_EffectUniqueId);
  request->set_uniqueeffectid(uniqueId ? uniqueId->GetId() : 0);
  return TW::Outcome::Success();
}

void InterProcessVideoEffect::RecordSegments() const {
  std::vector<std::string> names;
  for (const CSharedMemory* segment : {&m_in1, &m_in2, &m_out}) {
    if (segment->IsInited()) names.push_back(segment->GetName());
  }
  SegmentsAtExit::Record(this, names);
}

void InterProcessVideoEffect::FillEffectParameters(IVideoEffect* effect, IVideoHost* host,
                                                   Tarrow::RenderParams* request) const {
  if (!effect || !host || !request) return;
  for (unsigned int index = 0;; ++index) {
    EffectParamSetup setup;
    std::memset(&setup, 0, sizeof setup);
    if (!effect->EnumParam(index, &setup)) break;
    const ParamType type = static_cast<ParamType>(setup.defaultValue.type);
    if (type == kParamGroup) continue;
    EffectParam value;
    std::memset(&value, 0, sizeof value);
    if (!host->GetParam(index, &value, type)) continue;
    Tarrow::EffectParam* param = request->add_param();
    param->set_index(index);
    int64_t data = 0;
    std::memcpy(&data, value.data, sizeof data);
    param->set_data(data);
  }
}

}  // namespace TWC
