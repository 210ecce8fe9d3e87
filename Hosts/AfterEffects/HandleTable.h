// The emulating host's memory handles: every handle the host made and has not
// seen disposed of. Handles are the platform's (MemoryHandles.h), so a
// plug-in may also dispose of one with the platform's DisposeHandle; a
// handle the host does not know is never read, locked or freed by it.
// Process-wide (the host's handle callbacks carry no context); thread-safe.
#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "HostSDK/AfterEffects/AE_Effect.h"

namespace EditorEmulation {

class HandleTable {
 public:
  static HandleTable& Instance();

  // A new zero-filled handle, or null when size is too large.
  PF_Handle New(A_u_longlong size);
  bool IsLive(PF_Handle handle) const;
  // The handle's size; 0 for an unknown handle.
  A_u_longlong SizeOf(PF_Handle handle) const;
  // The data of a live handle (counted as locked), or null.
  void* Lock(PF_Handle handle);
  // False for an unknown handle. (A handle locked with the platform's HLock
  // is unlocked here too, so an unlocked one is no fault.)
  bool Unlock(PF_Handle handle);
  // Frees a live handle; false for an unknown one.
  bool Dispose(PF_Handle handle);
  // Stops tracking a handle the plug-in freed itself (memory not touched).
  void Forget(PF_Handle handle);
  // A copy of the first `count` bytes of a live handle; empty when unknown or shorter.
  std::vector<unsigned char> Read(PF_Handle handle, size_t count) const;

  size_t LiveCount() const;

  // Largest handle the host makes.
  static constexpr A_u_longlong kMaxHandleSize = 1ull << 30;

 private:
  HandleTable() = default;

  struct Entry {
    A_u_longlong size;
    int locks;
  };
  mutable std::mutex m_mutex;
  std::unordered_map<PF_Handle, Entry> m_handles;
};

}  // namespace EditorEmulation
