// FaultGuard: touching memory that another process can take away while it is
// touched, such as a shared-memory segment whose owner truncates it. Reading
// or writing a page of a mapping past the end of its file raises SIGBUS;
// inside a guard, such a fault at an address of the guarded ranges ends the
// guarded work on the thread that did it, and the guard answers false,
// instead of the fault ending the process.
//
// The first guard installs a SIGBUS handler for the whole process. A bus
// error outside a guard, or at an address the guard does not cover, is handed
// to the handler that was there before, or ends the process as it would have
// without this one. Every library that links this file has its own handler,
// chained to the one installed before it.
//
// The guarded work is stopped where it stands, its frames left without
// unwinding: it must hold no lock, own no memory and keep no object with a
// destructor of its own (plain loops over the pixels, such as a copy or a
// repacking of rows). Objects of the caller of Run are untouched.
#pragma once

#include <cstddef>

namespace FaultGuard {

// The bytes [begin, begin + size).
struct Range {
  const void* begin = nullptr;
  size_t size = 0;
};

// Runs work(context) on this thread with faults in `guarded` turned into a
// false answer (the work then stopped part way).
bool Run(Range guarded, void (*work)(void*), void* context);

// Copies `size` bytes from `from` to `to`, both ranges guarded; false when
// either side faulted (then `to` may hold part of the bytes).
bool Copy(void* to, const void* from, size_t size);

// Sets `size` bytes at `to` to `value`, guarded; false when it faulted.
bool Fill(void* to, int value, size_t size);

}  // namespace FaultGuard
