// EffectInstance: the plug-in's effect applied to one layer of an emulated
// editor. It holds the instance's parameter list and sequence data, acts
// for the user (changing a parameter, choosing a pop-up entry) and delivers
// the commands that follow, the way the editor does: once, or twice in
// Premiere Elements and older Premiere Pro; with the changed values taken
// back from the parameter array (After Effects) or from PF_UpdateParamUI
// (Premiere).
//
// Made by PluginHost::Apply; borrows its PluginHost, which must outlive it.
// Its destruction sends PF_Cmd_SEQUENCE_SETDOWN and disposes of the arbitrary
// values through the plug-in. Thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Hosts/AfterEffects/ParamList.h"
#include "Hosts/AfterEffects/PluginHost.h"
#include "Hosts/AfterEffects/RenderState.h"

namespace EditorEmulation {

// What one arbitrary-data callback gave back.
struct ArbitraryResult {
  PF_Err err = PF_Err_NONE;
  std::vector<unsigned char> bytes;  // a new value's or the flattened bytes
  A_u_long size = 0;                 // a flat or print size
  PF_ArbCompareResult compare = PF_ArbCompare_NOT_EQUAL;
};

class EffectInstance {
 public:
  explicit EffectInstance(PluginHost& plugin);
  ~EffectInstance();
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;

  PluginHost& Plugin() { return m_plugin; }
  PF_ProgPtr Ref() { return reinterpret_cast<PF_ProgPtr>(this); }

  // PF_Cmd_PARAMS_SETUP, then the checks of the list the plug-in built.
  PF_Err ParamsSetup();
  PF_Err SequenceSetup();
  PF_Err SequenceResetup();
  PF_Err SequenceSetdown();
  PF_Err UpdateParamsUI();

  // The user edits parameter `position` (edit answers false to change
  // nothing); a supervised parameter's change is then delivered.
  PF_Err ChangeParam(int position, const std::function<bool(PF_ParamDef&)>& edit);
  // The user picks entry `value` (1-based) of the pop-up at `position`.
  PF_Err ChoosePopup(int position, int value);

  // One arbitrary-data callback for the first arbitrary-data parameter. The
  // host passes the parameter's value (or, for unflatten, `flat`) and its
  // reference constant, or `refcon` when given. A new value the plug-in
  // makes (new, copy, unflatten) replaces the parameter's value; the value
  // made by an interpolation is disposed of again.
  ArbitraryResult Arbitrary(PF_FunctionSelector which, std::optional<void*> refcon = std::nullopt,
                            const std::vector<unsigned char>& flat = {});

  // Any command, with the instance's parameter array.
  CommandResult Command(PF_Cmd cmd, void* extra);

  // Renders `job` as the editor does: PF_Cmd_RENDER (in Premiere B-first when
  // the plug-in accepted it, else A-first 8-bit worlds) or the smart render
  // pair (A-first worlds of job.depth). The output as a picture in `out`
  // (float for deep worlds) when the commands succeed.
  PF_Err Render(const RenderJob& job, Tools::Picture* out);
  // PF_Cmd_EVENT; a drawing event draws on `canvas`, whose context the
  // event's contextH must be.
  CommandResult Event(PF_EventExtra& extra, DrawbotCanvas* canvas = nullptr);

  // What the host holds.
  std::vector<HostParam> Params() const;
  // The parameter array of a command: copies of the list's definitions.
  std::vector<PF_ParamDef> CommandParams() const;
  A_long NumParams() const;
  PF_Handle SequenceData() const;
  // The first 32-bit word of the sequence data.
  std::optional<uint32_t> SequenceWord() const;
  std::optional<PF_CustomUIInfo> CustomUI() const;
  const CommandResult& LastResult() const { return m_last; }

  // ---- called by the host's callbacks during a command of this instance ----
  PF_Err OnAddParam(PF_ParamIndex index, const PF_ParamDef* def);
  PF_Err OnCheckout(PF_ParamIndex index, PF_ParamDef* param);
  PF_Err OnRegisterUI(const PF_CustomUIInfo* info);
  PF_Err OnUpdateParamUI(PF_ParamIndex index, const PF_ParamDef* def);

 private:
  CommandResult Send(PF_Cmd cmd, void* extra, const std::vector<PF_ParamDef>* params = nullptr,
                     const CommandContext& context = {});
  WorldLayout RenderLayout(const RenderJob& job) const;
  void TakeSequenceData(const CommandResult& result);
  void TakeChangedValues(const CommandResult& result);
  void CheckParamsSetup(const CommandResult& result);
  void MakeArbitraryValues();
  void DisposeArbitraryValues();
  // Asks the plug-in to dispose of an arbitrary value; a refusal leaves it to the host.
  void DisposeThroughPlugin(int position, PF_Handle handle);
  int ArbitraryPosition() const;
  PF_Handle TakeNewHandle(PF_Handle handle, const char* what);

  PluginHost& m_plugin;
  mutable std::mutex m_mutex;
  ParamList m_params;
  bool m_inParamsSetup = false;
  A_long m_numParams = 0;
  PF_Handle m_sequenceData = nullptr;
  std::optional<PF_CustomUIInfo> m_customUI;
  CommandResult m_last;
};

}  // namespace EditorEmulation
