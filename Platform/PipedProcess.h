// PipedProcess: a program started with an argument vector whose standard
// output this process reads, or whose standard input this process writes, as a
// stream (a decoder feeding frames, an encoder taking them). No shell is ever
// involved. The program's error output is kept in memory so that the caller
// can quote its last line when the program fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class PipedProcess {
 public:
  // Which standard stream of the program is the pipe; the other one and its
  // input (for kReadOutput) go to /dev/null.
  enum class Pipe { kReadOutput, kWriteInput };

  // Starts argv[0] (looked up on PATH). Null when it could not be started; then
  // `error` (when given) says why.
  static std::unique_ptr<PipedProcess> Start(const std::vector<std::string>& argv, Pipe pipe,
                                             std::string* error = nullptr);

  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;
  // A program still running is stopped (SIGKILL) and reaped.
  ~PipedProcess();

  // Reads up to `size` bytes, waiting until they all came or the program closed
  // its output. Answers the number of bytes read.
  size_t Read(void* buffer, size_t size);
  // Writes all `size` bytes; false when the program no longer reads.
  bool Write(const void* buffer, size_t size);

  // Closes the pipe and waits for the program. Answers its exit status (128 +
  // the signal number when a signal ended it), or nothing when it cannot be had.
  std::optional<int> Finish();
  // Stops the program at once (SIGKILL) and reaps it.
  void Kill();

  pid_t Pid() const { return m_pid; }

  // The last non-empty line the program wrote to its error output so far.
  std::string LastErrorLine() const;

 private:
  PipedProcess(pid_t pid, int pipeFd, int errorsFd) : m_pid(pid), m_pipe(pipeFd), m_errors(errorsFd) {}
  void ClosePipe();
  std::optional<int> Wait();

  pid_t m_pid;
  int m_pipe;
  int m_errors;  // an in-memory file holding the program's error output
  std::optional<int> m_status;
};

}  // namespace Platform
