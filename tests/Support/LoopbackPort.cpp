#include "tests/Support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = 0;
  inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) {
    socklen_t size = sizeof where;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size) == 0) port = ntohs(where.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace TestSupport
