#include "tests/Support/ChildProcess.h"

#include <cerrno>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestSupport {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) m_pid = pid;
}

ChildProcess::~ChildProcess() { Kill(); }

ChildProcess ChildProcess::ForkAsOtherUser(const std::function<int()>& body, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return ChildProcess(-1);
  };
  if (geteuid() != 0) return refuse("the tests do not run as root, so no process can take another user's identity");
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) return refuse("the system has no user \"nobody\"");
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    _exit(body());
  }
  return pid > 0 ? ChildProcess(pid) : refuse("no process could be forked");
}

bool ChildProcess::Reap(int options) {
  if (m_pid <= 0 || m_reaped) return m_reaped;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(m_pid, &status, options);
  } while (result == -1 && errno == EINTR);
  if (result == m_pid) {
    m_reaped = true;
    m_status = status;
  }
  return m_reaped;
}

bool ChildProcess::running() { return m_pid > 0 && !Reap(WNOHANG); }

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!m_reaped || !WIFEXITED(m_status)) return std::nullopt;
  return WEXITSTATUS(m_status);
}

void ChildProcess::Kill() {
  if (!running()) return;
  kill(m_pid, SIGKILL);
  Reap(0);
}

ChildProcess StartSleeper() { return ChildProcess("sleep", {"600"}); }

pid_t GoneProcessId() {
  ChildProcess child("true", {});
  child.WaitForExit(std::chrono::seconds(10));
  return child.pid();
}

}  // namespace TestSupport
