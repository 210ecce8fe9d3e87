// The client's frame segments that are still alive when the process exits.
//
// A renderer's segments normally go with the pool, but an editor may exit
// without releasing its effects or the plug-in manager; the segments would
// then outlive the process in the system's shared memory. Each renderer
// records its current segments here, and an exit handler unlinks what is
// still recorded; so does SIGINT, SIGTERM or SIGHUP (see
// Platform/SignalCleanup.h), before the signal goes on to the program's own
// handler or ends the program. A renderer whose segments were unlinked so
// while the program lives on makes new ones at its next render.
#pragma once

#include <string>
#include <vector>

namespace TWC::SegmentsAtExit {

// Records the logical names of the segments `owner` holds now, replacing what
// it recorded before.
void Record(const void* owner, const std::vector<std::string>& names);
// Forgets `owner`'s segments (they were freed with it).
void Forget(const void* owner);

}  // namespace TWC::SegmentsAtExit
