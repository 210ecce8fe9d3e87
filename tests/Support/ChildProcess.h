#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace TestSupport {

// A program started by a test. The destructor kills and reaps it if it is
// still running, so a failing test leaves no process behind.
class ChildProcess {
 public:
  // Starts `program` (looked up on PATH when it has no slash) with `args`.
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  bool running();
  // The exit status once the program has ended within `timeout`; nothing
  // when it is still running (or was killed by a signal).
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // Kills the program and reaps it, so that its id no longer names a process.
  void Kill();

 private:
  bool Reap(int options);

  pid_t m_pid = -1;
  bool m_reaped = false;
  int m_status = 0;
};

// A process that waits until it is killed.
ChildProcess StartSleeper();

// The id of a process that has ended and been reaped.
pid_t GoneProcessId();

}  // namespace TestSupport
