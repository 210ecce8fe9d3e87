#include "Platform/PipedProcess.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace Platform {

namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string Describe(int error) { return std::strerror(error); }

}  // namespace

std::unique_ptr<PipedProcess> PipedProcess::Start(const std::vector<std::string>& argv, Pipe pipe,
                                                  std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<PipedProcess> {
    if (error) *error = why;
    return nullptr;
  };
  if (argv.empty() || argv[0].empty()) return fail("no program given");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(Describe(errno));
  int errors = memfd_create("program-errors", MFD_CLOEXEC);
  if (errors < 0) {
    close(fds[0]);
    close(fds[1]);
    return fail(Describe(errno));
  }
  const bool reading = pipe == Pipe::kReadOutput;
  int childEnd = reading ? fds[1] : fds[0];
  int ourEnd = reading ? fds[0] : fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (reading) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, childEnd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, childEnd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(childEnd);
  if (spawned != 0) {
    close(ourEnd);
    close(errors);
    return fail(argv[0] + ": " + Describe(spawned));
  }
  return std::unique_ptr<PipedProcess>(new PipedProcess(pid, ourEnd, errors));
}

PipedProcess::~PipedProcess() {
  if (!m_status) Kill();
  ClosePipe();
  CloseIfOpen(m_errors);
}

size_t PipedProcess::Read(void* buffer, size_t size) {
  size_t done = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (m_pipe >= 0 && done < size) {
    ssize_t n = read(m_pipe, bytes + done, size - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR) break;
  }
  return done;
}

bool PipedProcess::Write(const void* buffer, size_t size) {
  // A program that stopped reading must give an error here, not SIGPIPE for
  // the whole process: the signal is blocked for this thread while writing and
  // one raised by these writes is taken back before it is unblocked.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

  size_t done = 0;
  bool broken = false;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (m_pipe >= 0 && done < size) {
    ssize_t n = write(m_pipe, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      broken = errno == EPIPE;
      break;
    }
  }
  if (broken && !alreadyPending) {
    const timespec noWait{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return done == size;
}

void PipedProcess::ClosePipe() { CloseIfOpen(m_pipe); }

std::optional<int> PipedProcess::Wait() {
  if (m_status) return m_status;
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) m_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) m_status = 128 + WTERMSIG(status);
  return m_status;
}

std::optional<int> PipedProcess::Finish() {
  ClosePipe();
  return Wait();
}

void PipedProcess::Kill() {
  if (m_status) return;
  kill(m_pid, SIGKILL);
  ClosePipe();
  Wait();
}

std::string PipedProcess::LastErrorLine() const {
  if (m_errors < 0) return std::string();
  off_t size = lseek(m_errors, 0, SEEK_END);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  ssize_t n = pread(m_errors, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  size_t start = text.find_last_of("\r\n");
  return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace Platform
