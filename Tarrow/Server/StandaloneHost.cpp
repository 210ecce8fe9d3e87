#include "Tarrow/Server/StandaloneHost.h"

#include <chrono>

#include <grpcpp/server.h>

#include "Common/ProcessesWatcher.h"

namespace {

// Minimum distance between two tests of the client process.
constexpr int64_t kCheckPeriodMicroseconds = 5'000'000;

// The period is measured on the monotonic clock so that a change of the
// wall clock can neither suspend the watching nor hurry it.
int64_t NowMicroseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

}  // namespace

TarrowStandaloneHost::TarrowStandaloneHost(uint32_t processId) : m_processId(processId) {
  m_watcherThread = std::thread(&TarrowStandaloneHost::ParentProcessWatcher, this);
}

TarrowStandaloneHost::~TarrowStandaloneHost() {
  m_watching.exchange(false);
  if (m_watcherThread.joinable()) m_watcherThread.join();
}

void TarrowStandaloneHost::ParentProcessWatcher() {
  static constexpr auto kWaitFor = std::chrono::milliseconds(100);
  while (m_watching.load()) {
    int64_t now = NowMicroseconds();
    if (m_lastCheck == 0 || now - m_lastCheck >= kCheckPeriodMicroseconds) {
      if (!Common::ProcessesWatcher::isProcessRunning(static_cast<int>(m_processId))) {
        m_clientGone.store(true);
        m_running.exchange(false);
        // The server thread reads the running flag after registering its
        // server, so one of the two always sees the other's change.
        if (grpc::Server* server = m_server.load()) server->Shutdown();
      }
      m_lastCheck = now;
    }
    std::this_thread::sleep_for(kWaitFor);
  }
}
