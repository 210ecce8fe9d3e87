#include "Zoetra/GL/ContextLocks.h"

namespace ZoetraGL {

void ContextLocks::Lock(Platform::GLContextRef context) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(m_mutex);
  m_released.wait(guard, [&] {
    auto it = m_holders.find(context);
    return it == m_holders.end() || it->second.owner == self;
  });
  Holder& holder = m_holders[context];
  holder.owner = self;
  ++holder.depth;
}

bool ContextLocks::TryLock(Platform::GLContextRef context) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = m_holders.find(context);
  if (it != m_holders.end() && it->second.owner != std::this_thread::get_id()) return false;
  Holder& holder = m_holders[context];
  holder.owner = std::this_thread::get_id();
  ++holder.depth;
  return true;
}

bool ContextLocks::Unlock(Platform::GLContextRef context, const std::function<void()>& beforeRelease) {
  std::unique_lock<std::mutex> guard(m_mutex);
  auto it = m_holders.find(context);
  if (it == m_holders.end() || it->second.owner != std::this_thread::get_id()) return false;
  if (it->second.depth > 1) {
    --it->second.depth;
    return false;
  }
  if (beforeRelease) {
    // Only the holder changes its own entry, so it stays ours while the work
    // runs outside the mutex (other threads keep waiting in Lock).
    guard.unlock();
    beforeRelease();
    guard.lock();
    it = m_holders.find(context);
  }
  m_holders.erase(it);
  m_released.notify_all();
  return true;
}

bool ContextLocks::IsHeldByCaller(Platform::GLContextRef context) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = m_holders.find(context);
  return it != m_holders.end() && it->second.owner == std::this_thread::get_id();
}

}  // namespace ZoetraGL
