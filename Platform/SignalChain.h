// SignalChain: handing a signal on from a handler that was installed over
// another one, so that handlers installed by several parts of a process all
// see the signal.
#pragma once

#include <signal.h>

namespace Platform::SignalChain {

// Calls the handler `previous` describes with the signal; when it describes
// no handler (the default action or ignoring), restores the default action
// and raises the signal again, so that once the calling handler returns the
// signal ends the process as it would have without any handler. Only
// async-signal-safe calls.
void HandOn(const struct sigaction& previous, int signal, siginfo_t* info, void* context);

}  // namespace Platform::SignalChain
