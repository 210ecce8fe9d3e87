// TWC::InterProcessVideoEffect: the renderer of one server. It turns one render
// of a proxy effect into one Render call of the server, moving the frames
// through three shared-memory segments of its own.
#pragma once

#include <memory>

#include "Common/ComSupport.h"
#include "Common/SharedMemory.h"
#include "Contract/ZoetraInterfaces.h"
#include "Tarrow/Common/Outcome.h"
#include "Tarrow/proto/tarrow.pb.h"

namespace TWC {

class TarrowServerObject;
class InterProcessVideoHost;

// Shares the server handle and the frame service with the pool; owns (and on
// destruction unlinks) its two input segments and its output segment, which
// keep their names between renders and are replaced only by larger ones.
// One render at a time: the render lock is held for the whole call.
class InterProcessVideoEffect {
 public:
  InterProcessVideoEffect(std::shared_ptr<TarrowServerObject> server,
                          std::shared_ptr<InterProcessVideoHost> frameService);
  ~InterProcessVideoEffect();
  InterProcessVideoEffect(const InterProcessVideoEffect&) = delete;
  InterProcessVideoEffect& operator=(const InterProcessVideoEffect&) = delete;

  // Renders `effect` (of `family` and `id`) in the server: copies the inputs
  // into the segments, sends the parameters the host gives, and on the
  // server's success copies the result into `out`. `in2`, `info`, `host` and
  // `processor` may be null. Succeeds only when the server rendered and the
  // result reached `out`; a failure carries the reason, the server's own when
  // it refused.
  TW::Outcome Render(IVideoEffect* effect, const char* family, unsigned int id, IVideoHost* host,
                     const FrameParams* in1, const FrameParams* in2, const FrameParams* out, const RenderInfo* info,
                     IFrameProcessor* processor);

  // Appends a parameter value for every parameter of `effect` that is not a
  // group and whose value `host` gives.
  void FillEffectParameters(IVideoEffect* effect, IVideoHost* host, Tarrow::RenderParams* request) const;

  const std::shared_ptr<TarrowServerObject>& Server() const { return m_server; }

 private:
  // Fills every part of the request; fails when a frame could not be placed.
  TW::Outcome BuildRequest(IVideoEffect* effect, const char* family, unsigned int id, IVideoHost* host,
                           const FrameParams* in1, const FrameParams* in2, const FrameParams* out,
                           const RenderInfo* info, IFrameProcessor* processor, Tarrow::RenderParams* request);
  // Keeps the names of the current segments for the exit handler.
  void RecordSegments() const;

  std::shared_ptr<TarrowServerObject> m_server;
  std::shared_ptr<InterProcessVideoHost> m_frameService;
  CCritSect m_renderLock;
  CSharedMemory m_in1;
  CSharedMemory m_in2;
  CSharedMemory m_out;
};

}  // namespace TWC
