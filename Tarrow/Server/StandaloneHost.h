#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace grpc {
class Server;
}

// The server program's host: holds the running flag that keeps the main
// thread waiting, and watches the client process on a thread of its own.
// When the client is gone it clears the running flag and shuts down the
// server registered with SetServer (which it does not own).
class TarrowStandaloneHost {
 public:
  // Starts the watcher thread at once; its first test of the client is immediate.
  explicit TarrowStandaloneHost(uint32_t processId);
  // Stops and joins the watcher thread (within one tick).
  ~TarrowStandaloneHost();
  TarrowStandaloneHost(const TarrowStandaloneHost&) = delete;
  TarrowStandaloneHost& operator=(const TarrowStandaloneHost&) = delete;

  uint32_t GetProcessId() const { return m_processId; }
  void SetRunning(bool running) { m_running.exchange(running); }
  bool IsRunning() const { return m_running.load(); }
  // Whether the run ended because the client process was found gone.
  bool IsClientGone() const { return m_clientGone.load(); }
  // The server currently blocked in its wait, or null.
  void SetServer(grpc::Server* server) { m_server.exchange(server); }

 private:
  void ParentProcessWatcher();

  std::atomic<bool> m_running{false};
  std::atomic<bool> m_clientGone{false};
  std::thread m_watcherThread;
  uint32_t m_processId;
  std::atomic<bool> m_watching{true};
  int64_t m_lastCheck = 0;  // microseconds of the monotonic clock; 0 = never tested
  std::atomic<grpc::Server*> m_server{nullptr};
};
