#include "tests/Client/ClientTestSupport.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace ClientTest {

namespace {

std::string ReadLink(const std::string& path) {
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::vector<std::string> DirectoryNames(const char* path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path)) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

bool IsClientOf(pid_t pid, pid_t clientPid) {
  std::vector<std::string> args = CommandLine(pid);
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-PROCESSID") return args[i + 1] == std::to_string(clientPid);
  }
  return false;
}

}  // namespace

std::string TarrowAppPath() {
  return CORVANE_BUILD_ROOT "/Library/Application Support/Corvane/Common/Tarrow.app";
}

std::string TarrowExecutablePath() { return TarrowAppPath() + "/Contents/Linux/Tarrow"; }

std::vector<pid_t> TarrowProcesses(pid_t clientPid) {
  const std::string executable = RealPath(TarrowExecutablePath());
  std::vector<pid_t> pids;
  for (const std::string& name : DirectoryNames("/proc")) {
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (ReadLink("/proc/" + name + "/exe") != executable) continue;
    // A process that has ended but is not reaped yet no longer counts.
    std::ifstream stat("/proc/" + name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') continue;
    if (clientPid == 0 || IsClientOf(pid, clientPid)) pids.push_back(pid);
  }
  return pids;
}

std::vector<std::string> CommandLine(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(file, arg, '\0')) args.push_back(arg);
  return args;
}

void KillTarrowProcesses(pid_t clientPid) {
  for (pid_t pid : TarrowProcesses(clientPid)) kill(pid, SIGKILL);
}

std::set<std::string> SharedMemoryNames() {
  std::vector<std::string> names = DirectoryNames("/dev/shm");
  return std::set<std::string>(names.begin(), names.end());
}

std::set<std::string> NewNames(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::set<std::string> added;
  for (const std::string& name : after) {
    if (!before.count(name)) added.insert(name);
  }
  return added;
}

void WaitForServersOfEndedClients() {
  auto clientEnded = [](pid_t server) {
    const std::vector<std::string> args = CommandLine(server);
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-PROCESSID") return kill(static_cast<pid_t>(std::atol(args[i + 1].c_str())), 0) != 0;
    }
    return false;
  };
  WaitUntil(
      [&clientEnded] {
        const std::vector<pid_t> servers = TarrowProcesses(0);
        return std::none_of(servers.begin(), servers.end(), clientEnded);
      },
      std::chrono::seconds(15));
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace ClientTest
