// The pieces shared by the host's callbacks and suites: entering a callback
// (telling the watcher, finding the calling command) and the handle
// functions that both the utility callbacks and the handle suite offer.
#pragma once

#include <string>

#include "HostSDK/AfterEffects/AE_Effect.h"
#include "Hosts/AfterEffects/CommandFrame.h"

namespace EditorEmulation::Callbacks {

// The calling command's frame (null outside a command), after telling the
// host's watcher that callback `name` was entered.
CommandFrame* Enter(const char* name);
// As Enter, but null (and a recorded fault) unless `ref` is the calling
// command's effect reference.
CommandFrame* EnterFor(const char* name, PF_ProgPtr ref);
// Records a fault against the calling command's plug-in host.
void Violation(const std::string& text);

PF_Handle NewHandle(A_u_longlong size);
void* LockHandle(PF_Handle handle);
void UnlockHandle(PF_Handle handle);
void DisposeHandle(PF_Handle handle);
A_u_longlong HandleSize(PF_Handle handle);

}  // namespace EditorEmulation::Callbacks
