// Serialised use of OpenGL contexts: one lock per context.
//
// A context may be current on one thread at a time. Each context handle gets
// a recursive lock that a thread holds while it works in that context; other
// threads wait. The owner of a ContextLocks (the resource manager) keeps it
// alive for as long as any thread may lock through it.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/GLContext.h"

namespace ZoetraGL {

class ContextLocks {
 public:
  ContextLocks() = default;
  ContextLocks(const ContextLocks&) = delete;
  ContextLocks& operator=(const ContextLocks&) = delete;

  // Blocks until the calling thread holds the lock of `context`; a thread that
  // already holds it enters again.
  void Lock(Platform::GLContextRef context);

  // Takes the lock (or one more level of it) when no other thread holds it;
  // false, changing nothing, when one does.
  bool TryLock(Platform::GLContextRef context);

  // Leaves one level of the calling thread's hold. Answers true when that was
  // the thread's last level (the lock is free for others now); false as well
  // when the calling thread did not hold it, which changes nothing.
  //
  // On the last level `beforeRelease` (when given) runs first, while the
  // thread still holds the lock: what it does, such as making the context no
  // longer current here, is finished before any waiting thread gets the lock.
  bool Unlock(Platform::GLContextRef context, const std::function<void()>& beforeRelease = {});

  // Whether the calling thread holds the lock of `context`.
  bool IsHeldByCaller(Platform::GLContextRef context);

 private:
  struct Holder {
    std::thread::id owner;
    int depth = 0;
  };

  std::mutex m_mutex;
  std::condition_variable m_released;
  std::map<Platform::GLContextRef, Holder> m_holders;  // only locked contexts have an entry
};

}  // namespace ZoetraGL
