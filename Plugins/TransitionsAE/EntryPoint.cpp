// EntryPointFunc: the plug-in's one export, called by the host for every
// command. Each command the plug-in handles gets a CAEHost of its own, made
// and released here; Premiere Pro's commands that touch parameters, events
// and renders run one at a time under the plug-in's command lock.
#include <cstdio>
#include <new>

#include "Common/ComSupport.h"
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/EffectIdentity.h"

namespace {

struct CommandEntry {
  PF_Cmd cmd;
  bool underPProLock;  // serialised in Premiere Pro
  PF_Err (*handle)(CAEHost& host, void* extra);
};

PF_Err OnParamsSetup(CAEHost& host, void*) {
  return host.Effect() != nullptr ? host.ParamsSetup(host.Effect()) : PF_Err_NONE;
}
PF_Err OnUserChangedParam(CAEHost& host, void* extra) {
  host.OnChangedParam(static_cast<PF_UserChangedParamExtra*>(extra)->param_index);
  return PF_Err_NONE;
}

const CommandEntry kCommands[] = {
    {PF_Cmd_GLOBAL_SETUP, false, [](CAEHost& host, void*) { return host.GlobalSetup(); }},
    {PF_Cmd_GLOBAL_SETDOWN, false, [](CAEHost& host, void*) { return host.GlobalSetdown(); }},
    {PF_Cmd_PARAMS_SETUP, false, OnParamsSetup},
    {PF_Cmd_SEQUENCE_SETUP, false, [](CAEHost& host, void*) { return host.SequenceSetup(); }},
    {PF_Cmd_SEQUENCE_RESETUP, false, [](CAEHost& host, void*) { return host.SequenceResetup(); }},
    {PF_Cmd_SEQUENCE_SETDOWN, false, [](CAEHost& host, void*) { return host.SequenceSetdown(); }},
    {PF_Cmd_DO_DIALOG, false, [](CAEHost&, void*) { return static_cast<PF_Err>(PF_Err_NONE); }},
    {PF_Cmd_RENDER, true, [](CAEHost& host, void*) { return host.Render(); }},
    {PF_Cmd_USER_CHANGED_PARAM, true, OnUserChangedParam},
    {PF_Cmd_UPDATE_PARAMS_UI, false, [](CAEHost& host, void*) { return host.UpdateParamsUI(); }},
    {PF_Cmd_EVENT, true, [](CAEHost& host, void* extra) { return host.HandleEvent(static_cast<PF_EventExtra*>(extra)); }},
    {PF_Cmd_ARBITRARY_CALLBACK, true,
     [](CAEHost& host, void* extra) { return host.HandleArbitrary(static_cast<PF_ArbParamsExtra*>(extra)); }},
    {PF_Cmd_SMART_PRE_RENDER, false,
     [](CAEHost& host, void* extra) { return host.PreRender(static_cast<PF_PreRenderExtra*>(extra)); }},
    {PF_Cmd_SMART_RENDER, false,
     [](CAEHost& host, void* extra) { return host.SmartRender(static_cast<PF_SmartRenderExtra*>(extra)); }},
};

const CommandEntry* FindCommand(PF_Cmd cmd) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.cmd == cmd) return &entry;
  }
  return nullptr;
}

// "<effect> v1.0\r<family>" through the host's sprintf.
PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
  const PF_UtilCallbacks* utils = in_data->utils;
  if (utils != nullptr && utils->ansi.sprintf != nullptr) {
    utils->ansi.sprintf(out_data->return_msg, "%s v%d.%d\r%s", g_szEffectName, 1, 0, g_szFamilyName);
  } else {
    std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s v%d.%d\r%s", g_szEffectName, 1, 0,
                  g_szFamilyName);
  }
  return PF_Err_NONE;
}

PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                void* extra) {
  if (in_data == nullptr || out_data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (cmd == PF_Cmd_ABOUT) return About(in_data, out_data);
  const CommandEntry* entry = FindCommand(cmd);
  if (entry == nullptr) return PF_Err_NONE;
  if (cmd == PF_Cmd_USER_CHANGED_PARAM && extra == nullptr) return PF_Err_BAD_CALLBACK_PARAM;

  // The lock is taken for the host's construction and the handler and left
  // before the host is released (the holder is destroyed after the lock).
  ComSmartPtr<CAEHost> host;
  CAutoLock lock(entry->underPProLock ? CAEHost::GetGlobCritSect() : nullptr);
  host.Reset(new (std::nothrow) CAEHost(in_data, out_data, params, output, g_nEffectID));
  if (!host) return PF_Err_OUT_OF_MEMORY;
  return entry->handle(*host.Get(), extra);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data,
                                                                      PF_OutData* out_data, PF_ParamDef* params[],
                                                                      PF_LayerDef* output, void* extra) {
  // Errors thrown below (a missing host suite) become the command's result;
  // nothing is thrown across the host's call.
  try {
    return Dispatch(cmd, in_data, out_data, params, output, extra);
  } catch (PF_Err err) {
    return err;
  } catch (const std::bad_alloc&) {
    return PF_Err_OUT_OF_MEMORY;
  } catch (...) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}

static_assert(sizeof(PF_ParamDef) == 176, "the host's parameter definition is 176 bytes");
