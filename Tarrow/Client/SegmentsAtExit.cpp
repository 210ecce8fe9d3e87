#include "Tarrow/Client/SegmentsAtExit.h"

#include <sys/mman.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "Common/SharedMemory.h"

namespace TWC::SegmentsAtExit {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<const void*, std::vector<std::string>> names;
};

void UnlinkRemaining();

// Never destroyed: the exit handler may run after static destructors.
Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* made = new Registry;
    std::atexit(UnlinkRemaining);
    return made;
  }();
  return *registry;
}

void UnlinkRemaining() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (const auto& [owner, names] : registry.names) {
    for (const std::string& name : names) shm_unlink(CSharedMemory::SystemName(name).c_str());
  }
  registry.names.clear();
}

}  // namespace

void Record(const void* owner, const std::vector<std::string>& names) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.names[owner] = names;
}

void Forget(const void* owner) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.names.erase(owner);
}

}  // namespace TWC::SegmentsAtExit
