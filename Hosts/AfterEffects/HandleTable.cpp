#include "Hosts/AfterEffects/HandleTable.h"

#include <cstring>

#include "HostSDK/AfterEffects/MemoryHandles.h"

namespace EditorEmulation {

HandleTable& HandleTable::Instance() {
  static HandleTable* table = new HandleTable();  // lives as long as any plug-in may call
  return *table;
}

PF_Handle HandleTable::New(A_u_longlong size) {
  if (size > kMaxHandleSize) return nullptr;
  PF_Handle handle = reinterpret_cast<PF_Handle>(NewHandle(static_cast<Size>(size)));
  if (handle == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handles[handle] = Entry{size, 0};
  return handle;
}

bool HandleTable::IsLive(PF_Handle handle) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_handles.count(handle) != 0;
}

A_u_longlong HandleTable::SizeOf(PF_Handle handle) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_handles.find(handle);
  return it == m_handles.end() ? 0 : it->second.size;
}

void* HandleTable::Lock(PF_Handle handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_handles.find(handle);
  if (it == m_handles.end()) return nullptr;
  ++it->second.locks;
  return *handle;
}

bool HandleTable::Unlock(PF_Handle handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_handles.find(handle);
  if (it == m_handles.end()) return false;
  if (it->second.locks > 0) --it->second.locks;
  return true;
}

bool HandleTable::Dispose(PF_Handle handle) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handles.erase(handle) == 0) return false;
  }
  DisposeHandle(reinterpret_cast<Handle>(handle));
  return true;
}

void HandleTable::Forget(PF_Handle handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handles.erase(handle);
}

std::vector<unsigned char> HandleTable::Read(PF_Handle handle, size_t count) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_handles.find(handle);
  if (it == m_handles.end() || it->second.size < count) return {};
  const unsigned char* data = static_cast<const unsigned char*>(*handle);
  return std::vector<unsigned char>(data, data + count);
}

size_t HandleTable::LiveCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_handles.size();
}

}  // namespace EditorEmulation
