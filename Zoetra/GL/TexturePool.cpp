#include "Zoetra/GL/TexturePool.h"

namespace ZoetraGL {

GLuint TexturePool::Take(const StorageKind& kind) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = m_kept.find(kind);
  if (it == m_kept.end()) return 0;
  const GLuint storage = it->second;
  m_kept.erase(it);
  return storage;
}

bool TexturePool::Keep(const StorageKind& kind, GLuint storage) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (storage == 0 || m_kept.count(kind) >= kKeptPerKind) return false;
  m_kept.emplace(kind, storage);
  return true;
}

std::vector<std::pair<Platform::GLContextRef, GLuint>> TexturePool::Drain(Platform::GLContextRef context) {
  std::lock_guard<std::mutex> guard(m_mutex);
  std::vector<std::pair<Platform::GLContextRef, GLuint>> drained;
  for (auto it = m_kept.begin(); it != m_kept.end();) {
    if (context != nullptr && it->first.context != context) {
      ++it;
      continue;
    }
    drained.emplace_back(it->first.context, it->second);
    it = m_kept.erase(it);
  }
  return drained;
}

}  // namespace ZoetraGL
