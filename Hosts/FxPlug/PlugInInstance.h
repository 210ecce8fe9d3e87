// One instance of a plug-in class in an emulated editor's document: made
// the way the editor makes it (initWithAPIManager:, properties,
// addParameters, then the custom views of the parameters it shows), with
// the host's own parameter store, journal, run loop and APIs.
//
// After every call into the plug-in the host settles, as an editor's main
// loop would: it delivers the change notices the call caused (in hosts that
// notify the plug-in of its own changes), then runs one turn of its run
// loop, and again, until nothing is left; a plug-in that never lets it
// settle is stopped after a bounded number of turns and the journal says so.
//
// Owns the plug-in instance and the views it shares with it; keeps the
// bundle loaded while it lives.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "HostSDK/FxPlug/FxPlugProtocols.h"
#include "HostSDK/FxPlug/FxViews.h"
#include "Hosts/FxPlug/APIManager.h"
#include "Hosts/FxPlug/HostApplication.h"
#include "Hosts/FxPlug/HostJournal.h"
#include "Hosts/FxPlug/ParameterAPIs.h"
#include "Hosts/FxPlug/ParameterStore.h"
#include "Hosts/FxPlug/PlugInBundle.h"
#include "Hosts/FxPlug/RunLoop.h"
#include "Hosts/FxPlug/ServiceAPIs.h"

namespace FxEmulation {

class HostGLContext;

struct HostConfig {
  Application application = Application::FinalCutProX;
  std::set<std::string> withheld;  // see APIManager.h
  EffectTiming timing;
  // The version the application answers, when not its own.
  std::optional<uint32_t> hostVersionNumber;
};

class PlugInInstance {
 public:
  // Null, with the reason in `error`, for a class the bundle does not list
  // or when the bundle answers no instance.
  static std::unique_ptr<PlugInInstance> Create(std::shared_ptr<const LoadedPlugInBundle> bundle,
                                                const std::string& className, const HostConfig& config,
                                                std::string* error);
  ~PlugInInstance();
  PlugInInstance(const PlugInInstance&) = delete;
  PlugInInstance& operator=(const PlugInInstance&) = delete;

  const HostConfig& Config() const { return m_config; }
  FxBaseEffect* Effect() const { return m_effect.get(); }
  const FxPropertiesDictionary& Properties() const { return m_properties; }
  // What addParameters answered.
  bool ParametersAdded() const { return m_parametersAdded; }
  const ParameterStore& Parameters() const { return m_store; }
  HostJournal& Journal() { return m_journal; }
  const HostJournal& Journal() const { return m_journal; }
  ParameterAPIs& ParameterServices() { return m_parameters; }
  // The custom view the host shows for a parameter, or null.
  std::shared_ptr<NSView> View(FxParameterId id) const;
  const std::map<FxParameterId, std::shared_ptr<NSView>>& Views() const { return m_views; }

  // The user changes a parameter: the value is stored (checked like the
  // plug-in's), the plug-in is told, and the host settles.
  bool UserSet(FxParameterId id, const ParamValue& value, double time, std::string* error);
  // The user (or an undo) changes a custom parameter's value.
  bool UserSetCustom(FxParameterId id, const FxCustomParameterValue& value, std::string* error);
  // The user clicks the button of that title in a custom view.
  bool ClickButton(const std::string& title, std::string* error);
  // The user chooses item `index` of the pop-up tagged `tag` in a custom view.
  bool ChoosePopUpItem(int tag, int index, std::string* error);
  // The pop-up tagged `tag` in the custom views, or null.
  NSPopUpButton* PopUp(int tag) const;

  // Delivers notices and runs the run loop until nothing is left; false when
  // the plug-in kept the host busy past the bound.
  bool Settle();

  // The document's OpenGL context, made on first use and kept while the
  // instance lives (the plug-in keeps textures in it between frames), current
  // on return; null when none can be made current. The instance is deleted
  // with it current, so that the plug-in can free its textures.
  HostGLContext* GLContext();

 private:
  PlugInInstance(std::shared_ptr<const LoadedPlugInBundle> bundle, const HostConfig& config);
  void SetUp();
  void MakeViews();
  NSButton* FindButton(const std::string& title) const;

  std::shared_ptr<const LoadedPlugInBundle> m_bundle;  // destroyed last
  std::unique_ptr<HostGLContext> m_glContext;         // outlives the plug-in instance
  HostConfig m_config;
  ParameterStore m_store;
  HostJournal m_journal;
  RunLoop m_runLoop;
  ParameterAPIs m_parameters;
  ServiceAPIs m_services;
  APIManager m_manager;
  std::unique_ptr<FxBaseEffect> m_effect;
  FxPropertiesDictionary m_properties;
  bool m_parametersAdded = false;
  std::map<FxParameterId, std::shared_ptr<NSView>> m_views;
};

}  // namespace FxEmulation
