/*
 * Makes and drives one plug-in instance the way an editor does. Create checks that the class is
 * listed and has the bundle's entry point make an instance bound to the APIManager. SetUp then
 * reads properties, lets the plug-in add parameters and builds the custom views the application
 * shows. Every user action goes into the journal, reaches the plug-in, and is followed by Settle.
 * The store, journal and run loop are declared before the parameter APIs, services and manager
 * that are built on their addresses.
 */
#include "Hosts/FxPlug/PlugInInstance.h"

#include <cmath>

#include "Hosts/FxPlug/HostTexture.h"

namespace FxEmulation {
namespace {

// Turns of notices and run loop after which the host gives up settling.
constexpr int kMaxSettleTurns = 1000;

// Property keys the host knows; SetUp refuses any other key in the journal but still keeps it in
// m_properties.
const std::set<std::string> kKnownProperties = {
    kFxPropertyKey_PixelIndependent, kFxPropertyKey_MayRemapTime,     kFxPropertyKey_SupportsR4fl,
    kFxPropertyKey_SupportsR408,     kFxPropertyKey_SupportsRowBytes, kFxPropertyKey_PreservesAlpha};

CapabilityAnswers AnswersFor(const HostConfig& config) {
  CapabilityAnswers answers = DefaultAnswers(config.application);
  if (config.hostVersionNumber) answers.hostVersionNumber = config.hostVersionNumber;
  return answers;
}

// NaN, infinite or negative sizes make a frame unusable; a negative origin is allowed.
bool UsableFrame(const NSRect& frame) {
  return std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) &&
         std::isfinite(frame.height) && frame.width >= 0 && frame.height >= 0;
}

// A view tree the host can show: usable frames all through.
bool UsableView(NSView& view) {
  if (!UsableFrame(view.frame())) return false;
  for (const auto& subview : view.subviews()) {
    // A null subview also rejects the whole tree.
    if (!subview || !UsableView(*subview)) return false;
  }
  return true;
}

// Depth-first, the view before its subviews in order; the first match wins.
template <class Control, class Match>
Control* FindControl(NSView& view, Match match) {
  if (Control* found = match(view)) return found;
  for (const auto& subview : view.subviews()) {
    if (Control* found = FindControl<Control>(*subview, match)) return found;
  }
  return nullptr;
}

}  // namespace

PlugInInstance::PlugInInstance(std::shared_ptr<const LoadedPlugInBundle> bundle, const HostConfig& config)
    : m_bundle(std::move(bundle)),
      m_config(config),
      m_parameters(&m_store, &m_journal, NotifiesPlugInChanges(config.application)),
      m_services(&m_journal, config.timing),
      m_manager(&m_parameters, &m_services, &m_runLoop, AnswersFor(config), config.withheld) {}

// Views and posted work go first. The GL context is then made current before the effect is
// deleted, so the plug-in can free its textures in it. The remaining members go in reverse order,
// the bundle last.
PlugInInstance::~PlugInInstance() {
  m_views.clear();
  m_runLoop.Clear();
  if (m_glContext) m_glContext->MakeCurrent();
  m_effect.reset();
}

HostGLContext* PlugInInstance::GLContext() {
  if (!m_glContext) m_glContext = std::make_unique<HostGLContext>();
  // A failed MakeCurrent answers null but keeps the context for a later call.
  return m_glContext->MakeCurrent() ? m_glContext.get() : nullptr;
}

std::unique_ptr<PlugInInstance> PlugInInstance::Create(std::shared_ptr<const LoadedPlugInBundle> bundle,
                                                       const std::string& className, const HostConfig& config,
                                                       std::string* error) {
  if (bundle->FindClass(className) == nullptr) {
    *error = "the bundle lists no class " + className;
    return nullptr;
  }
  std::unique_ptr<PlugInInstance> instance(new PlugInInstance(bundle, config));
  // The manager's address stays valid because the instance is on the heap and cannot be copied.
  instance->m_effect.reset(bundle->Create()(className.c_str(), &instance->m_manager));
  if (!instance->m_effect) {
    *error = "the bundle made no instance of " + className;
    return nullptr;
  }
  instance->SetUp();
  return instance;
}

void PlugInInstance::SetUp() {
  m_properties = m_effect->properties();
  for (const auto& [key, value] : m_properties) {
    if (kKnownProperties.count(key) == 0) m_journal.Refuse("an unknown property \"" + key + "\"");
  }
  Settle();
  m_parameters.AllowCreation(true);
  m_parametersAdded = m_effect->addParameters();
  m_parameters.AllowCreation(false);
  // A group that addParameters left open is refused, not closed by the host.
  if (m_store.OpenGroups() != 0) m_journal.Refuse("a parameter group left open");
  Settle();
  if (ShowsCustomViews(m_config.application)) MakeViews();
}

void PlugInInstance::MakeViews() {
  FxCustomParameterViewHost* viewHost = m_effect->asCustomParameterViewHost();
  if (viewHost == nullptr) return;
  // Hidden and non-custom parameters get no view; the host settles after every createViewForParm,
  // even one answering null.
  for (const HostParam& param : m_store.All()) {
    if (param.kind != ParamKind::Custom || (param.flags & kFxParameterFlag_HIDDEN) != 0) continue;
    std::shared_ptr<NSView> view = viewHost->createViewForParm(param.id);
    Settle();
    if (!view) continue;
    if (!UsableView(*view)) {
      m_journal.Refuse("the view of parameter " + std::to_string(param.id) + " has an unusable frame");
      continue;
    }
    m_views[param.id] = std::move(view);
  }
}

std::shared_ptr<NSView> PlugInInstance::View(FxParameterId id) const {
  auto it = m_views.find(id);
  return it != m_views.end() ? it->second : nullptr;
}

// Notices go before the run loop: a turn runs only when a pass finds no notices. Both kinds of
// pass spend one of the kMaxSettleTurns. So a plug-in whose posted work always posts more, or
// whose notices keep causing notices, is cut off after 1000 passes, with its pending work and
// notices dropped.
bool PlugInInstance::Settle() {
  for (int turn = 0; turn < kMaxSettleTurns; ++turn) {
    const std::vector<FxParameterId> notices = m_parameters.TakeChangeNotices();
    for (FxParameterId id : notices) {
      if (!m_effect->parameterChanged(id)) m_journal.Refuse("parameterChanged answered NO for " + std::to_string(id));
    }
    if (!notices.empty()) continue;
    if (m_runLoop.Empty()) return true;
    m_runLoop.RunOneTurn();
  }
  m_runLoop.Clear();
  m_parameters.TakeChangeNotices();
  m_journal.Refuse("the plug-in kept the host busy for " + std::to_string(kMaxSettleTurns) + " turns");
  return false;
}

// A value that ParameterAPIs refuses leaves no journal entry and no call to parameterChanged.
bool PlugInInstance::UserSet(FxParameterId id, const ParamValue& value, double time, std::string* error) {
  const HostParam* param = m_store.Find(id);
  if (param == nullptr) {
    *error = "no parameter " + std::to_string(id);
    return false;
  }
  if (!m_parameters.SetByUser(id, param->kind, value, time, error)) return false;
  m_journal.Record("user sets " + std::to_string(id) + " = " + ValueText(param->kind, value));
  if (!m_effect->parameterChanged(id)) m_journal.Refuse("parameterChanged answered NO for " + std::to_string(id));
  return Settle();
}

// Unlike UserSet, the plug-in is told even when SetCustom reports the value unchanged.
bool PlugInInstance::UserSetCustom(FxParameterId id, const FxCustomParameterValue& value, std::string* error) {
  bool changed = false;
  if (!m_store.SetCustom(id, value, &changed, error)) return false;
  m_journal.Record("user sets " + std::to_string(id) + " = " + CustomText(value));
  if (!m_effect->parameterChanged(id)) m_journal.Refuse("parameterChanged answered NO for " + std::to_string(id));
  return Settle();
}

// Views are searched in parameter-id order; the first button whose title matches exactly wins.
NSButton* PlugInInstance::FindButton(const std::string& title) const {
  for (const auto& [id, view] : m_views) {
    auto match = [&title](NSView& candidate) {
      NSButton* button = candidate.asButton();
      return button != nullptr && button->title() == title ? button : nullptr;
    };
    if (NSButton* button = FindControl<NSButton>(*view, match)) return button;
  }
  return nullptr;
}

NSPopUpButton* PlugInInstance::PopUp(int tag) const {
  for (const auto& [id, view] : m_views) {
    auto match = [tag](NSView& candidate) {
      NSPopUpButton* popup = candidate.asPopUpButton();
      return popup != nullptr && popup->tag() == tag ? popup : nullptr;
    };
    if (NSPopUpButton* popup = FindControl<NSPopUpButton>(*view, match)) return popup;
  }
  return nullptr;
}

bool PlugInInstance::ClickButton(const std::string& title, std::string* error) {
  NSButton* button = FindButton(title);
  if (button == nullptr) {
    *error = "no button \"" + title + "\" in the custom views";
    return false;
  }
  m_journal.Record("user clicks " + title);
  button->performClick();
  return Settle();
}

bool PlugInInstance::ChoosePopUpItem(int tag, int index, std::string* error) {
  NSPopUpButton* popup = PopUp(tag);
  if (popup == nullptr) {
    *error = "no pop-up tagged " + std::to_string(tag) + " in the custom views";
    return false;
  }
  // Journaled before the index is checked, so a refused index still leaves a record.
  m_journal.Record("user chooses item " + std::to_string(index));
  if (!popup->chooseItemAtIndex(index)) {
    *error = "the pop-up has no item " + std::to_string(index) + " to choose";
    return false;
  }
  return Settle();
}

}  // namespace FxEmulation
