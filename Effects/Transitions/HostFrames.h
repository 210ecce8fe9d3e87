// HostFrames: frames at other times that an effect fetches from its host for
// one render, given back to the host when the object goes out of scope.
#pragma once

#include "Contract/EffectInterfaces.h"
#include "Effects/Transitions/TransitionCode.h"

namespace Transitions {

class HostFrames {
 public:
  explicit HostFrames(IVideoHost* host) : m_host(host) {}
  ~HostFrames();
  HostFrames(const HostFrames&) = delete;
  HostFrames& operator=(const HostFrames&) = delete;

  // The frame `offset` frames away from the one `now` describes, asked for
  // with the layout of `like`. Null when there is no host, the host has no
  // such frame, or it answers one of another pixel format or a malformed one.
  const FrameParams* Fetch(const RenderInfo& now, int offset, const FrameParams& like);

 private:
  struct Held {
    void* handle = nullptr;
    FrameParams frame{};
  };
  IVideoHost* m_host;
  Held m_held[kMaxExtraFrames];
  int m_count = 0;
};

}  // namespace Transitions
