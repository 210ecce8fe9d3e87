#pragma once

#include <chrono>
#include <functional>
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

  // A forked copy of this process that takes the identity of the user
  // "nobody", runs `body` and exits with its answer. Not started (pid -1) when
  // this process cannot change its user (it does not run as root) or there is
  // no such user; then `why` (when given) says so. The fork is made from a
  // test's own process: `body` may use only what was set up in it.
  static ChildProcess ForkAsOtherUser(const std::function<int()>& body, std::string* why = nullptr);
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
  explicit ChildProcess(pid_t pid) : m_pid(pid) {}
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
