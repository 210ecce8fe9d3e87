#pragma once

namespace TestSupport {

// A TCP port on the loopback interface that nobody listens on right now
// (0 when none could be had).
int FreeLoopbackPort();

}  // namespace TestSupport
