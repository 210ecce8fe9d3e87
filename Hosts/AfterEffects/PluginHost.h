// PluginHost: one plug-in loaded in an emulated editor. It sends the
// plug-in's own commands (about, global setup and setdown), makes effect
// instances (an effect applied to a layer), and keeps what the plug-in
// declared: the transition input it registered, the pixel formats it
// accepts, the alerts it showed, and every fault the host found in what it
// was handed.
//
// Owns the loaded plug-in; instances it made must be destroyed before it.
// Thread-safe: commands may be sent from several threads at once (Premiere
// Pro does).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "Hosts/AfterEffects/CommandFrame.h"
#include "Hosts/AfterEffects/HostConfig.h"
#include "Hosts/AfterEffects/PluginBundle.h"

namespace EditorEmulation {

class EffectInstance;

// What came back from one command.
struct CommandResult {
  PF_Err err = PF_Err_NONE;
  PF_OutData out{};
  std::vector<PF_ParamDef> params;  // the parameter array as the plug-in left it
};

class PluginHost {
 public:
  // Loads the plug-in of a bundle; null (and `error`) when it cannot be used.
  static std::unique_ptr<PluginHost> Open(const PluginInfo& info, const HostConfig& config, std::string* error);
  ~PluginHost();

  const PluginInfo& Info() const { return m_plugin->Info(); }
  const HostConfig& Config() const { return m_config; }

  // PF_Cmd_ABOUT; the plug-in's message in `text`.
  PF_Err About(std::string* text);
  // PF_Cmd_GLOBAL_SETUP, then checks that the plug-in declared what its
  // Info.plist says (version and flags).
  PF_Err GlobalSetup();
  PF_Err GlobalSetdown();
  bool IsSetUp() const;

  // Applies the effect to a layer: a new instance after PF_Cmd_PARAMS_SETUP
  // and PF_Cmd_SEQUENCE_SETUP; `err` is the first command's error (the
  // instance is made even then, so that its list can be looked at).
  std::unique_ptr<EffectInstance> Apply(PF_Err* err);

  // Sends a command; for an instance, with `params` as its parameter array
  // (the instance's list when null) and what `context` brings.
  CommandResult Send(PF_Cmd cmd, EffectInstance* instance, void* extra,
                     const std::vector<PF_ParamDef>* params = nullptr, const CommandContext& context = {});

  // The text to show for a failed command: "<what> failed: error N (name)",
  // then the plug-in's own message when it asked for one to be shown.
  std::string Describe(const std::string& what, const CommandResult& result) const;
  const CommandResult& LastGlobalSetup() const { return m_globalSetup; }

  // What the plug-in declared.
  std::optional<PF_ParamIndex> TransitionInput() const;
  std::vector<PrPixelFormat> PixelFormats() const;
  std::vector<Alert> Alerts() const;
  // Everything the host refused or found wrong, in order.
  std::vector<std::string> Violations() const;

  // ---- called by the host's callbacks ----
  void RecordViolation(const std::string& text);
  PF_Err RegisterTransitionInput(PF_ParamIndex index);
  void ClearPixelFormats();
  void AddPixelFormat(PrPixelFormat format);
  void ShowAlert(const Alert& alert);
  PF_ProgPtr Ref() { return reinterpret_cast<PF_ProgPtr>(this); }

 private:
  PluginHost(std::unique_ptr<LoadedPlugin> plugin, const HostConfig& config);
  void FillInData(CommandFrame& frame) const;
  void FillTimes(CommandFrame& frame) const;
  void CheckAfterCommand(CommandFrame& frame);
  bool CheckDeclaration(const PF_OutData& out);

  std::unique_ptr<LoadedPlugin> m_plugin;
  const HostConfig m_config;

  mutable std::mutex m_mutex;
  bool m_setUp = false;
  CommandResult m_globalSetup;
  std::optional<PF_ParamIndex> m_transitionInput;
  std::vector<PrPixelFormat> m_pixelFormats;
  std::vector<Alert> m_alerts;
  std::vector<std::string> m_violations;
};

// "PF_Err_INTERNAL_STRUCT_DAMAGED" and so on; empty for a number without a name.
std::string ErrorName(PF_Err err);

}  // namespace EditorEmulation
