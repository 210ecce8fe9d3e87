// Helpers of the client tests: the server program's processes, shared-memory
// segments, free ports and waiting with generous bounds.
#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ClientTest {

// The server application of the build tree and its executable.
std::string TarrowAppPath();
std::string TarrowExecutablePath();

// Ids of the running server programs started for `clientPid` (their
// "-PROCESSID"), or for any client when `clientPid` is 0.
std::vector<pid_t> TarrowProcesses(pid_t clientPid);
// The command line of a process, one element per argument.
std::vector<std::string> CommandLine(pid_t pid);
// Kills every server program started for `clientPid` (test clean-up).
void KillTarrowProcesses(pid_t clientPid);
// Waits, up to a few seconds, until no server program outlives the client
// that started it. Such a server ends by itself soon after its client, but
// until then it holds the pool's first ports, which the pool tests expect free.
void WaitForServersOfEndedClients();

// The names in /dev/shm.
std::set<std::string> SharedMemoryNames();
// The names of `after` that are not in `before`.
std::set<std::string> NewNames(const std::set<std::string>& before, const std::set<std::string>& after);

// Polls `condition` every 50 ms until it holds or `timeout` has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace ClientTest
