// Memory handles as the plug-in makes and uses them: through the host's
// handle callbacks (PF_InData::utils) when the host offers them, through the
// platform's handle functions (NewHandle, HLock, HUnlock, DisposeHandle)
// otherwise, one call at a time. Both kinds of handle are the same kind.
#pragma once

#include "HostSDK/AfterEffects/AE_Effect.h"

namespace TransitionsAE {

// A new handle of `size` bytes, or null.
PF_Handle NewHostHandle(const PF_InData* in_data, A_u_longlong size);
// The handle's data, locked; null for a null handle or when locking fails.
void* LockHostHandle(const PF_InData* in_data, PF_Handle handle);
void UnlockHostHandle(const PF_InData* in_data, PF_Handle handle);
void DisposeHostHandle(const PF_InData* in_data, PF_Handle handle);

}  // namespace TransitionsAE
