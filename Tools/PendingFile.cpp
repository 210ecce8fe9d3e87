#include "Tools/PendingFile.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
  char path[kSlotPathSize] = {};
};
SignalSlot g_slots[kSignalSlots];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemovePendingAndDie(int signal) {
  for (SignalSlot& slot : g_slots) {
    if (slot.ready.load()) unlink(slot.path);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installs the handler for each signal that still has its default action, once.
void InstallSignalCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : kCleanedSignals) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = RemovePendingAndDie;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
  });
}

// The slot holding `path`, or -1 when all are taken or the path is too long.
int Remember(const std::string& path) {
  if (path.size() >= kSlotPathSize) return -1;
  InstallSignalCleanup();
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
