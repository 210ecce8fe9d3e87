// TWC::PortOwner: who listens on a port of this machine, from the kernel's
// table of TCP sockets (/proc/net/tcp and /proc/net/tcp6). A server whose
// port is listened to by a socket of another user is not one this client
// started, however it answers: any local user can open a port and answer
// the calls of the render service as this client's server would.
#pragma once

namespace TWC::PortOwner {

// True when at least one socket listens on TCP port `port` and every socket
// that does belongs to this process's effective user.
bool ListenedToByThisUser(int port);

}  // namespace TWC::PortOwner
