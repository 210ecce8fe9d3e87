// GuardedCopy: copies from or into memory that another process can take away
// while the copy runs, such as a shared-memory segment whose owner truncates
// it. Touching a page that is gone raises SIGBUS; during a guarded copy that
// fault ends the copy with false on the thread that made it, instead of
// ending the process.
//
// The first copy installs a SIGBUS handler for the whole process. A bus error
// outside a guarded copy is handed to the handler that was there before, or
// ends the process as it would have without this one.
#pragma once

#include <cstddef>

namespace GuardedCopy {

// Copies `size` bytes from `from` to `to`; false when either side faulted
// with SIGBUS (then `to` may hold part of the bytes).
bool Copy(void* to, const void* from, size_t size);

}  // namespace GuardedCopy
