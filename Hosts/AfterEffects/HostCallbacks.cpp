// The host's callbacks in PF_InData (interact callbacks, utility callbacks,
// the C library) and the current command of each thread.
#include "Hosts/AfterEffects/HostCallbacks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Hosts/AfterEffects/EffectInstance.h"
#include "Hosts/AfterEffects/HandleTable.h"
#include "Hosts/AfterEffects/PluginHost.h"
#include "Hosts/AfterEffects/RenderState.h"

namespace EditorEmulation {
namespace {

thread_local CommandFrame* t_frame = nullptr;

std::mutex g_unattributedLock;
std::vector<std::string> g_unattributed;

using Callbacks::Enter;
using Callbacks::EnterFor;
using Callbacks::Violation;

// The command's effect instance, or null (and a fault) for a command of the plug-in.
EffectInstance* InstanceOf(CommandFrame* frame, const char* name) {
  if (frame == nullptr) return nullptr;
  if (frame->instance == nullptr) Violation(std::string(name) + " called during a command without an effect instance");
  return frame->instance;
}

PF_Err CheckoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long, A_u_long, PF_ParamDef* param) {
  CommandFrame* frame = EnterFor("checkout_param", ref);
  EffectInstance* instance = InstanceOf(frame, "checkout_param");
  if (instance == nullptr || param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const PF_Err err = instance->OnCheckout(index, param);
  // A layer checked out during a render carries the render's pictures.
  if (err == PF_Err_NONE && frame->context.render != nullptr) frame->context.render->FillLayer(index, time, *param);
  if (err == PF_Err_NONE) t_frame->checkouts.push_back(CommandFrame::Checkout{index, param->uu.id, param->param_type});
  return err;
}

PF_Err CheckinParam(PF_ProgPtr ref, PF_ParamDef* param) {
  CommandFrame* frame = EnterFor("checkin_param", ref);
  if (frame == nullptr || param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  auto open = std::find_if(frame->checkouts.begin(), frame->checkouts.end(), [param](const CommandFrame::Checkout& c) {
    return c.id == param->uu.id && c.type == param->param_type;
  });
  if (open == frame->checkouts.end()) {
    Violation("checkin_param of a parameter that is not checked out");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  frame->checkouts.erase(open);
  return PF_Err_NONE;
}

PF_Err AddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
  EffectInstance* instance = InstanceOf(EnterFor("add_param", ref), "add_param");
  return instance != nullptr ? instance->OnAddParam(index, def) : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err Abort(PF_ProgPtr ref) { return EnterFor("abort", ref) != nullptr ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM; }

PF_Err Progress(PF_ProgPtr ref, A_long, A_long) {
  return EnterFor("progress", ref) != nullptr ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err RegisterUI(PF_ProgPtr ref, PF_CustomUIInfo* info) {
  EffectInstance* instance = InstanceOf(EnterFor("register_ui", ref), "register_ui");
  return instance != nullptr ? instance->OnRegisterUI(info) : PF_Err_BAD_CALLBACK_PARAM;
}

A_long Sprintf(A_char* buffer, const A_char* format, ...) {
  Enter("sprintf");
  if (buffer == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  const int written = std::vsprintf(buffer, format, args);
  va_end(args);
  return written;
}

A_char* Strcpy(A_char* dest, const A_char* src) {
  Enter("strcpy");
  if (dest == nullptr || src == nullptr) return dest;
  return std::strcpy(dest, src);
}

// The callback unless the plug-in host withholds it by `name`.
template <class F>
F Offer(const HostConfig& config, const char* name, F callback) {
  return config.Withholds(name) ? nullptr : callback;
}

}  // namespace

CommandFrame* CurrentFrame() { return t_frame; }

FrameScope::FrameScope(CommandFrame* frame) : m_previous(t_frame) { t_frame = frame; }

FrameScope::~FrameScope() { t_frame = m_previous; }

std::vector<std::string> UnattributedViolations() {
  std::lock_guard<std::mutex> lock(g_unattributedLock);
  return g_unattributed;
}

void FillCallbacks(CommandFrame& frame) {
  const HostConfig& config = frame.plugin->Config();
  PF_InteractCallbacks& inter = frame.in.inter;
  inter.checkout_param = Offer(config, "checkout_param", &CheckoutParam);
  inter.checkin_param = Offer(config, "checkin_param", &CheckinParam);
  inter.add_param = Offer(config, "add_param", &AddParam);
  inter.abort = &Abort;
  inter.progress = &Progress;
  inter.register_ui = Offer(config, "register_ui", &RegisterUI);
  PF_UtilCallbacks& utils = frame.utils;
  utils.host_new_handle = Offer(config, "host_new_handle", &Callbacks::NewHandle);
  utils.host_lock_handle = Offer(config, "host_lock_handle", &Callbacks::LockHandle);
  utils.host_unlock_handle = Offer(config, "host_unlock_handle", &Callbacks::UnlockHandle);
  utils.host_dispose_handle = Offer(config, "host_dispose_handle", &Callbacks::DisposeHandle);
  utils.host_get_handle_size = &Callbacks::HandleSize;
  utils.ansi.sprintf = Offer(config, "sprintf", &Sprintf);
  utils.ansi.strcpy = Offer(config, "strcpy", &Strcpy);
  frame.in.utils = config.Withholds("utils") ? nullptr : &frame.utils;
  frame.in.pica_basicP = config.Withholds("basic suite") ? nullptr : BasicSuite();
}

namespace Callbacks {

CommandFrame* Enter(const char* name) {
  CommandFrame* frame = t_frame;
  if (frame != nullptr && frame->plugin->Config().onCallback) frame->plugin->Config().onCallback(name);
  return frame;
}

CommandFrame* EnterFor(const char* name, PF_ProgPtr ref) {
  CommandFrame* frame = Enter(name);
  if (frame == nullptr) {
    Violation(std::string(name) + " called outside a command");
    return nullptr;
  }
  if (ref != frame->effectRef) {
    Violation(std::string(name) + " called with an effect reference that is not the command's");
    return nullptr;
  }
  return frame;
}

void Violation(const std::string& text) {
  if (t_frame != nullptr) {
    t_frame->plugin->RecordViolation(text);
    return;
  }
  std::lock_guard<std::mutex> lock(g_unattributedLock);
  g_unattributed.push_back(text);
}

PF_Handle NewHandle(A_u_longlong size) {
  Enter("host_new_handle");
  PF_Handle handle = HandleTable::Instance().New(size);
  if (handle == nullptr) Violation("host_new_handle of " + std::to_string(size) + " bytes refused");
  return handle;
}

void* LockHandle(PF_Handle handle) {
  Enter("host_lock_handle");
  void* data = HandleTable::Instance().Lock(handle);
  if (data == nullptr) Violation("host_lock_handle of a handle the host does not know");
  return data;
}

void UnlockHandle(PF_Handle handle) {
  Enter("host_unlock_handle");
  if (!HandleTable::Instance().Unlock(handle)) Violation("host_unlock_handle of a handle the host does not know");
}

void DisposeHandle(PF_Handle handle) {
  Enter("host_dispose_handle");
  if (handle != nullptr && !HandleTable::Instance().Dispose(handle)) {
    Violation("host_dispose_handle of a handle the host does not know");
  }
}

A_u_longlong HandleSize(PF_Handle handle) {
  Enter("host_get_handle_size");
  return HandleTable::Instance().SizeOf(handle);
}

}  // namespace Callbacks
}  // namespace EditorEmulation
