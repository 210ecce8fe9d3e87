// The host's API manager: answers the parameter and service APIs, the
// run loop and the FxHostCapabilities class, each unless it is withheld.
//
// Names that can be withheld: the protocol names ("FxParameterCreationAPI",
// "FxParameterRetrievalAPI", "FxParameterSettingAPI", "FxTimingAPI",
// "FxUndoAPI", "FxCustomParameterActionAPI"), the class name
// "FxHostCapabilities", "initWithAPIManager" (the class's objects fail to
// initialise) and each selector of the capabilities object ("hostIsFCE",
// "hostVersionNumber", ...). Borrows the APIs and the run loop.
#pragma once

#include <set>
#include <string>

#include "HostSDK/FxPlug/FxAPIManager.h"
#include "HostSDK/FxPlug/FxHostCapabilities.h"
#include "Hosts/FxPlug/HostApplication.h"
#include "Hosts/FxPlug/ParameterAPIs.h"
#include "Hosts/FxPlug/RunLoop.h"
#include "Hosts/FxPlug/ServiceAPIs.h"

namespace FxEmulation {

// Every name fxhost and the tests may withhold.
const std::set<std::string>& WithholdableNames();

// `answers` without the selectors named in `withheld`.
CapabilityAnswers Withhold(CapabilityAnswers answers, const std::set<std::string>& withheld);

class HostCapabilities final : public FxHostCapabilities {
 public:
  explicit HostCapabilities(const CapabilityAnswers& answers) : m_answers(answers) {}
  std::optional<bool> hostIsFCE() const override { return m_answers.hostIsFCE; }
  std::optional<bool> hostIsFCP() const override { return m_answers.hostIsFCP; }
  std::optional<bool> hostIsMotion() const override { return m_answers.hostIsMotion; }
  std::optional<uint32_t> hostVersionNumber() const override { return m_answers.hostVersionNumber; }
  std::optional<bool> formatsFloatRGBABitmapsAsARGB() const override { return m_answers.formatsFloatRGBABitmapsAsARGB; }
  std::optional<bool> upscalesFields() const override { return m_answers.upscalesFields; }
  std::optional<int> timeBase() const override { return m_answers.timeBase; }
  std::optional<bool> supportsTemporalBitmaps() const override { return m_answers.supportsTemporalBitmaps; }
  std::optional<bool> supportsGroupParameters() const override { return m_answers.supportsGroupParameters; }

 private:
  CapabilityAnswers m_answers;
};

class APIManager final : public FxAPIManager, public FxHostClass {
 public:
  APIManager(ParameterAPIs* parameters, ServiceAPIs* services, RunLoop* runLoop, const CapabilityAnswers& answers,
             std::set<std::string> withheld);

  void* apiForProtocol(const char* protocolName) override;
  const FxHostClass* classFromString(const char* className) override;
  NSRunLoop* currentRunLoop() override { return m_runLoop; }

  std::shared_ptr<FxHostCapabilities> allocInitWithAPIManager(FxAPIManager* apiManager) const override;

 private:
  bool Withheld(const char* name) const { return name == nullptr || m_withheld.count(name) != 0; }

  ParameterAPIs* m_parameters;
  ServiceAPIs* m_services;
  RunLoop* m_runLoop;
  CapabilityAnswers m_answers;
  std::set<std::string> m_withheld;
};

}  // namespace FxEmulation
