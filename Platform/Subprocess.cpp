#include "Platform/Subprocess.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Platform {

namespace {

// Closes a descriptor once, however the function that holds it ends.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int* Address() { return &m_fd; }
  int get() const { return m_fd; }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

struct Pipe {
  Descriptor read;
  Descriptor write;
  bool Open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    *read.Address() = fds[0];
    *write.Address() = fds[1];
    return true;
  }
};

// In the child: wires up the standard descriptors and executes the program.
// Only async-signal-safe calls are made here. On failure the errno is sent to
// the parent through `report`.
[[noreturn]] void ExecChild(char* const* argv, int output, int errors, int report) {
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  bool wired = devNull >= 0 && dup2(devNull, STDIN_FILENO) >= 0;
  if (wired && output >= 0) wired = dup2(output, STDOUT_FILENO) >= 0;
  if (wired && errors >= 0) wired = dup2(errors, STDERR_FILENO) >= 0;
  if (wired) execvp(argv[0], argv);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

void ReadAll(int fd, std::string& text) {
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) text.append(chunk, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) return;
  }
}

std::optional<int> WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

// Closes every descriptor from 3 up except `keep`. Only async-signal-safe calls.
void CloseInheritedDescriptors(int keep) {
  const bool below = keep <= 3 || close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0;
  if (below && close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0) return;
  // Without close_range (kernels before 5.9): every possible descriptor.
  rlimit limit {};
  const rlim_t highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? limit.rlim_cur
                             : 65536;
  for (rlim_t fd = 3; fd < highest; ++fd) {
    if (static_cast<int>(fd) != keep) close(static_cast<int>(fd));
  }
}

// In the detached child: a new session, then a grandchild that executes the
// program while the child itself ends at once. The grandchild reports its
// process id through `report` first, then the errno when it fails. It runs
// with /dev/null on all three standard descriptors and no other descriptor of
// this process: one it kept (such as the caller's error output, or a pipe a
// caller of this process reads until every writer is gone) would keep that
// file open, or that caller waiting, for as long as the program runs. Only
// async-signal-safe calls.
[[noreturn]] void DetachAndExec(const char* path, char* const* argv, int devNull, int report) {
  if (setsid() < 0) _exit(1);
  pid_t grandchild = fork();
  if (grandchild < 0) _exit(1);
  if (grandchild > 0) _exit(0);
  const pid_t self = getpid();
  ssize_t ignored = write(report, &self, sizeof self);
  if (dup2(devNull, STDIN_FILENO) >= 0 && dup2(devNull, STDOUT_FILENO) >= 0 && dup2(devNull, STDERR_FILENO) >= 0) {
    CloseInheritedDescriptors(report);
    execv(path, argv);
  }
  int error = errno;
  ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

std::optional<int> RunProcess(const std::vector<std::string>& argv, const SubprocessOptions& options,
                              std::string* output) {
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  // Everything the child needs is prepared before fork.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  Pipe report;
  Pipe captured;
  Descriptor nullErrors;
  if (!report.Open()) return std::nullopt;
  if (options.captureOutput && !captured.Open()) return std::nullopt;
  if (options.discardErrors) {
    *nullErrors.Address() = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nullErrors.get() < 0) return std::nullopt;
  }

  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) ExecChild(args.data(), captured.write.get(), nullErrors.get(), report.write.get());

  report.write.Close();
  captured.write.Close();
  std::string text;
  if (options.captureOutput) ReadAll(captured.read.get(), text);
  std::string failure;
  ReadAll(report.read.get(), failure);
  std::optional<int> status = WaitFor(pid);
  if (!failure.empty()) return std::nullopt;
  if (output != nullptr) *output = std::move(text);
  return status;
}

bool RunCommand(const std::vector<std::string>& argv) {
  std::optional<int> status = RunProcess(argv);
  return status && *status == 0;
}

bool LaunchDetached(const std::string& path, const std::vector<std::string>& argv, pid_t* launched) {
  if (path.empty() || argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  Pipe report;
  Descriptor devNull;
  if (!report.Open()) return false;
  *devNull.Address() = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull.get() < 0) return false;

  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) DetachAndExec(path.c_str(), args.data(), devNull.get(), report.write.get());

  // The report pipe closes when the grandchild executes the program (it is
  // close-on-exec) or ends; after its process id, anything written to it is
  // the reason it failed.
  report.write.Close();
  std::optional<int> status = WaitFor(child);
  std::string written;
  ReadAll(report.read.get(), written);
  if (!status || *status != 0 || written.size() != sizeof(pid_t)) return false;
  if (launched != nullptr) std::memcpy(launched, written.data(), sizeof(pid_t));
  return true;
}

}  // namespace Platform
