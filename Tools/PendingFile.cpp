#include "Tools/PendingFile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "Platform/SignalCleanup.h"

namespace Tools {

namespace {

std::atomic<unsigned> g_counter{0};

// Temporary names of the pending files, removed when a signal (Ctrl-C, kill)
// ends the program before they are committed. Slots are fixed arrays so that
// the handler reads them without allocating.
constexpr int kSignalSlots = 16;
constexpr size_t kSlotPathSize = 4096;
struct SignalSlot {
  std::atomic<bool> claimed{false};  // taken by a pending file
  std::atomic<bool> ready{false};    // path written, for the handler to read
  std::atomic<pid_t> writer{0};      // the program writing the file, 0 for none
  char path[kSlotPathSize] = {};
};
SignalSlot g_slots[kSignalSlots];

// The writer is stopped and reaped before the file is removed: a program such
// as ffmpeg may create or finish its output after the file was removed, when
// it sees its input end as this program dies.
void RemovePending(int) {
  for (SignalSlot& slot : g_slots) {
    if (!slot.ready.load()) continue;
    if (const pid_t writer = slot.writer.exchange(0); writer > 0) {
      kill(writer, SIGKILL);
      while (waitpid(writer, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    unlink(slot.path);
  }
}

// The slot holding `path`, or -1 when all are taken or the path is too long.
int Remember(const std::string& path) {
  if (path.size() >= kSlotPathSize) return -1;
  Platform::SignalCleanup::Add(RemovePending);
  for (int i = 0; i < kSignalSlots; ++i) {
    bool expected = false;
    if (!g_slots[i].claimed.compare_exchange_strong(expected, true)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].ready.store(true);
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot < 0) return;
  g_slots[slot].ready.store(false);
  g_slots[slot].writer.store(0);
  g_slots[slot].claimed.store(false);
}

}  // namespace

PendingFile::PendingFile(std::string finalPath) : m_final(std::move(finalPath)) {
  const size_t slash = m_final.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : m_final.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? m_final : m_final.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  m_temp = folder + "." + name + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(g_counter++) +
           extension;
  m_signalSlot = Remember(m_temp);
}

void PendingFile::SetWriter(pid_t writer) {
  if (m_signalSlot >= 0) g_slots[m_signalSlot].writer.store(writer);
}

PendingFile::~PendingFile() {
  Forget(m_signalSlot);
  if (!m_committed) unlink(m_temp.c_str());
}

Status PendingFile::Commit() {
  if (std::rename(m_temp.c_str(), m_final.c_str()) != 0) {
    return Status::Error("cannot write " + m_final + ": " + std::strerror(errno));
  }
  m_committed = true;
  Forget(m_signalSlot);
  m_signalSlot = -1;
  return Status::Ok();
}

}  // namespace Tools
