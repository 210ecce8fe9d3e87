// What the aehost commands share: one plug-in opened in an emulated editor
// and applied to a layer (Session), choosing a "Presets" entry, and turning
// the faults the editor found into the command's one-line failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Hosts/AfterEffects/AEHostCommands.h"
#include "Hosts/AfterEffects/EffectInstance.h"
#include "Hosts/AfterEffects/PluginHost.h"

namespace EditorEmulation {

// Sets `error` and answers false.
bool Fail(std::string* error, const std::string& text);

// The first fault the host found, as the command's failure (true when none).
bool CheckViolations(const PluginHost& host, const std::string& who, std::string* error);

class Session {
 public:
  // Opens the plug-in of options.plugin in the editor of the options, with a
  // layer of `width` x `height`.
  bool Open(const AEHostOptions& options, std::string* error, int width = 1920, int height = 1080);
  // Global setup, then the effect applied to the layer.
  bool SetUp(std::string* error);
  // Chooses entry `choose` (its number from 1, or its text) of the "Presets"
  // pop-up; the entry's text in `chosen`.
  bool ChoosePreset(const std::string& choose, std::string* chosen, std::string* error);

  // "<plug-in> in <editor> <version>\n".
  std::string Heading() const;
  std::string Table() const;
  const std::string& Who() const { return m_who; }
  PluginHost& Host() { return *m_host; }
  EffectInstance& Instance() { return *m_instance; }

 private:
  std::unique_ptr<PluginHost> m_host;
  std::unique_ptr<EffectInstance> m_instance;  // destroyed first
  std::string m_who;
};

// Sets the parameter named `name` from its text: a number for a slider, an
// entry (number from 1, or text) for a pop-up, on/off for a checkbox,
// #RRGGBB for a colour, X,Y in layer pixels for a point.
bool SetParamFromText(Session& session, const std::string& name, const std::string& value, std::string* error);

// `aehost render` and `aehost ui`.
bool RunRenderCommand(const AEHostOptions& options, std::string* out, std::string* error);
bool RunStripCommand(const AEHostOptions& options, std::string* out, std::string* error);

}  // namespace EditorEmulation
