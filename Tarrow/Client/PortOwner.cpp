#include "Tarrow/Client/PortOwner.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace TWC::PortOwner {

namespace {

constexpr char kListening[] = "0A";

enum class Listeners { kNone, kOnlyOurs, kSomeoneElses };

// The sockets of one table listening on `port`. A line reads
// "sl local_address rem_address st tx:rx tr:when retrnsmt uid ...", the
// local address as "<hex address>:<hex port>".
Listeners ReadTable(const char* path, int port) {
  std::ifstream table(path);
  std::string line;
  std::getline(table, line);  // the heading
  Listeners found = Listeners::kNone;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    long long uid = -1;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    const size_t colon = local.rfind(':');
    if (state != kListening || colon == std::string::npos) continue;
    if (std::strtol(local.c_str() + colon + 1, nullptr, 16) != port) continue;
    if (uid != static_cast<long long>(geteuid())) return Listeners::kSomeoneElses;
    found = Listeners::kOnlyOurs;
  }
  return found;
}

}  // namespace

bool ListenedToByThisUser(int port) {
  bool ours = false;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const Listeners listeners = ReadTable(table, port);
    if (listeners == Listeners::kSomeoneElses) return false;
    ours = ours || listeners == Listeners::kOnlyOurs;
  }
  return ours;
}

}  // namespace TWC::PortOwner
