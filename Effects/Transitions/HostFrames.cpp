#include "Effects/Transitions/HostFrames.h"

#include <cmath>

namespace Transitions {

HostFrames::~HostFrames() {
  for (int i = 0; i < m_count; ++i) m_host->ReleaseFrame(m_held[i].handle, &m_held[i].frame);
}

const FrameParams* HostFrames::Fetch(const RenderInfo& now, int offset, const FrameParams& like) {
  if (!m_host || m_count == kMaxExtraFrames) return nullptr;
  RenderInfo when = now;
  const long long frameNumber = static_cast<long long>(now.frameNumber) + offset;  // clamped to 32 bits
  when.frameNumber = static_cast<int32_t>(frameNumber > INT32_MAX   ? INT32_MAX
                                          : frameNumber < INT32_MIN ? INT32_MIN
                                                                    : frameNumber);
  when.validFlags |= kRenderInfoFrameNumber;
  const bool rateKnown = (now.validFlags & kRenderInfoFramesPerSec) && std::isfinite(now.framesPerSec) &&
                         now.framesPerSec > 0.0;
  if (rateKnown && (now.validFlags & kRenderInfoTime))
    when.time = now.time + offset / now.framesPerSec;
  else
    when.validFlags &= ~kRenderInfoTime;

  Held& held = m_held[m_count];
  held.frame = like;
  held.frame.buffer = nullptr;
  held.handle = m_host->GetFrame(&when, &held.frame);
  if (!held.handle) return nullptr;
  ++m_count;
  FrameView view;
  if (held.frame.format != like.format || !MakeFrameView(held.frame, &view)) return nullptr;
  return &held.frame;
}

}  // namespace Transitions
