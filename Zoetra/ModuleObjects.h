// Counts the objects of this module that callers still hold, so that the
// module can tell whether it may be unloaded ("CanUnloadDLLNow").
#pragma once

#include <atomic>

namespace Zoetra {

// Number of live objects handed out by this module (frame processors, preset
// stores); one counter per loaded module.
inline std::atomic<int> g_liveObjects{0};

// A member that counts its owner as live for the owner's lifetime.
class LiveObjectToken {
 public:
  LiveObjectToken() { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }
  LiveObjectToken(const LiveObjectToken&) = delete;
  LiveObjectToken& operator=(const LiveObjectToken&) = delete;
  ~LiveObjectToken() { g_liveObjects.fetch_sub(1, std::memory_order_acq_rel); }
};

}  // namespace Zoetra
