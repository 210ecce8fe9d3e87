#include "Plugins/TransitionsAE/HostHandles.h"

#include <climits>

#include "HostSDK/AfterEffects/MemoryHandles.h"

namespace TransitionsAE {
namespace {

const PF_UtilCallbacks* Utils(const PF_InData* in_data) { return in_data != nullptr ? in_data->utils : nullptr; }

}  // namespace

PF_Handle NewHostHandle(const PF_InData* in_data, A_u_longlong size) {
  const PF_UtilCallbacks* utils = Utils(in_data);
  if (utils != nullptr && utils->host_new_handle != nullptr) return utils->host_new_handle(size);
  if (size > static_cast<A_u_longlong>(LONG_MAX)) return nullptr;
  return reinterpret_cast<PF_Handle>(NewHandle(static_cast<Size>(size)));
}

void* LockHostHandle(const PF_InData* in_data, PF_Handle handle) {
  if (handle == nullptr) return nullptr;
  const PF_UtilCallbacks* utils = Utils(in_data);
  if (utils != nullptr && utils->host_lock_handle != nullptr) return utils->host_lock_handle(handle);
  HLock(reinterpret_cast<Handle>(handle));
  return *handle;
}

void UnlockHostHandle(const PF_InData* in_data, PF_Handle handle) {
  if (handle == nullptr) return;
  const PF_UtilCallbacks* utils = Utils(in_data);
  if (utils != nullptr && utils->host_unlock_handle != nullptr) {
    utils->host_unlock_handle(handle);
  } else {
    HUnlock(reinterpret_cast<Handle>(handle));
  }
}

void DisposeHostHandle(const PF_InData* in_data, PF_Handle handle) {
  if (handle == nullptr) return;
  const PF_UtilCallbacks* utils = Utils(in_data);
  if (utils != nullptr && utils->host_dispose_handle != nullptr) {
    utils->host_dispose_handle(handle);
  } else {
    DisposeHandle(reinterpret_cast<Handle>(handle));
  }
}

}  // namespace TransitionsAE
