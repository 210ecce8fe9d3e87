#include "Zoetra/GL/ProgramPool.h"

namespace ZoetraGL {

bool ProgramPool::Take(Platform::GLContextRef context, const ProgramSource& source, PooledProgram* program) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = m_idle.find(Key{context, source});
  if (it == m_idle.end()) return false;
  *program = std::move(it->second);
  m_idle.erase(it);
  return true;
}

void ProgramPool::Keep(Platform::GLContextRef context, ProgramSource source, PooledProgram program) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_idle.emplace(Key{context, std::move(source)}, std::move(program));
}

std::vector<std::pair<Platform::GLContextRef, GLuint>> ProgramPool::Drain(Platform::GLContextRef context) {
  std::vector<std::pair<Platform::GLContextRef, GLuint>> drained;
  std::lock_guard<std::mutex> guard(m_mutex);
  for (auto it = m_idle.begin(); it != m_idle.end();) {
    if (context != nullptr && it->first.first != context) {
      ++it;
      continue;
    }
    drained.emplace_back(it->first.first, it->second.program);
    it = m_idle.erase(it);
  }
  return drained;
}

}  // namespace ZoetraGL
