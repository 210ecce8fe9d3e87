// SignalCleanup: work to do when SIGINT, SIGTERM or SIGHUP arrives, such as
// removing temporary files or shared-memory segments that would otherwise
// outlive a program ended by Ctrl-C or kill.
//
// Each binary that links this (a program, a bundle it loads) installs one
// handler of its own for the three signals, the first time a clean-up is
// added there. The handler runs the clean-ups, then hands the signal on to
// the handler that was installed before it (so that clean-ups of several
// binaries all run), or, when there was none, ends the process by the
// signal's default action. A signal the process ignores stays ignored. The
// code of a binary that installed the handler must stay loaded for the life
// of the process.
#pragma once

namespace Platform::SignalCleanup {

// A clean-up; it runs inside a signal handler, so it may make only
// async-signal-safe calls and must not take locks.
using Function = void (*)(int signal);

// Adds `cleanup` (once; up to four per binary) and installs the handler.
void Add(Function cleanup);

}  // namespace Platform::SignalCleanup
