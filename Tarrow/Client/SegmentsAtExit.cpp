#include "Tarrow/Client/SegmentsAtExit.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "Common/SharedMemory.h"
#include "Platform/SignalCleanup.h"

namespace TWC::SegmentsAtExit {

namespace {

// The system names of the recorded segments again, in fixed slots that a
// signal handler reads without locking or allocating. System names are
// decimal numbers of at most 20 digits.
constexpr int kSignalSlots = 96;
constexpr size_t kSystemNameSize = 32;
struct SignalSlot {
  std::atomic<bool> ready{false};
  char name[kSystemNameSize] = {};
};
SignalSlot g_slots[kSignalSlots];

struct Registry {
  std::mutex mutex;
  std::map<const void*, std::vector<std::string>> names;
};

void UnlinkRemaining();

void UnlinkOnSignal(int) {
  for (SignalSlot& slot : g_slots) {
    if (slot.ready.load()) shm_unlink(slot.name);
  }
}

// Never destroyed: the exit handler may run after static destructors.
Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* made = new Registry;
    std::atexit(UnlinkRemaining);
    Platform::SignalCleanup::Add(UnlinkOnSignal);
    return made;
  }();
  return *registry;
}

// Copies the recorded names into the signal slots (registry mutex held).
void MirrorForSignals(const Registry& registry) {
  int slot = 0;
  for (const auto& [owner, names] : registry.names) {
    for (const std::string& name : names) {
      const std::string systemName = CSharedMemory::SystemName(name);
      if (slot == kSignalSlots || systemName.size() >= kSystemNameSize) continue;
      SignalSlot& target = g_slots[slot++];
      target.ready.store(false);
      std::memcpy(target.name, systemName.c_str(), systemName.size() + 1);
      target.ready.store(true);
    }
  }
  for (; slot < kSignalSlots; ++slot) g_slots[slot].ready.store(false);
}

void UnlinkRemaining() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (const auto& [owner, names] : registry.names) {
    for (const std::string& name : names) shm_unlink(CSharedMemory::SystemName(name).c_str());
  }
  registry.names.clear();
  MirrorForSignals(registry);
}

}  // namespace

void Record(const void* owner, const std::vector<std::string>& names) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.names[owner] = names;
  MirrorForSignals(registry);
}

void Forget(const void* owner) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.names.erase(owner);
  MirrorForSignals(registry);
}

}  // namespace TWC::SegmentsAtExit
