/*
 * Answers a plug-in's requests for host APIs and for the capabilities class, giving null for any
 * name in a withheld set. The parameter and service objects are borrowed and cast to the protocol
 * asked for. The manager itself serves as the FxHostClass, whose allocInitWithAPIManager makes
 * capabilities objects from answers that are stripped once, in the constructor.
 */
#include "Hosts/FxPlug/APIManager.h"

#include <cstring>

namespace FxEmulation {
namespace {

struct Selector {
  const char* name;
  void (*clear)(CapabilityAnswers&);
};
// Each entry pairs a withholdable selector name with a function that resets its answer, so the
// plug-in gets no value for that selector.
const Selector kSelectors[] = {
    {"hostIsFCE", [](CapabilityAnswers& a) { a.hostIsFCE.reset(); }},
    {"hostIsFCP", [](CapabilityAnswers& a) { a.hostIsFCP.reset(); }},
    {"hostIsMotion", [](CapabilityAnswers& a) { a.hostIsMotion.reset(); }},
    {"hostVersionNumber", [](CapabilityAnswers& a) { a.hostVersionNumber.reset(); }},
    {"formatsFloatRGBABitmapsAsARGB", [](CapabilityAnswers& a) { a.formatsFloatRGBABitmapsAsARGB.reset(); }},
    {"upscalesFields", [](CapabilityAnswers& a) { a.upscalesFields.reset(); }},
    {"timeBase", [](CapabilityAnswers& a) { a.timeBase.reset(); }},
    {"supportsTemporalBitmaps", [](CapabilityAnswers& a) { a.supportsTemporalBitmaps.reset(); }},
    {"supportsGroupParameters", [](CapabilityAnswers& a) { a.supportsGroupParameters.reset(); }},
};

// Withholding this name makes allocInitWithAPIManager return null.
constexpr char kInitialiser[] = "initWithAPIManager";

}  // namespace

const std::set<std::string>& WithholdableNames() {
  // Built once, on the first call: the six protocol names, the class name, the initialiser and
  // every selector of kSelectors.
  static const std::set<std::string> names = [] {
    std::set<std::string> all = {FxParameterCreationAPI::kProtocolName, FxParameterRetrievalAPI::kProtocolName,
                                 FxParameterSettingAPI::kProtocolName,  FxTimingAPI::kProtocolName,
                                 FxUndoAPI::kProtocolName,              FxCustomParameterActionAPI::kProtocolName,
                                 FxHostCapabilities::kClassName,        kInitialiser};
    for (const Selector& selector : kSelectors) all.insert(selector.name);
    return all;
  }();
  return names;
}

CapabilityAnswers Withhold(CapabilityAnswers answers, const std::set<std::string>& withheld) {
  for (const Selector& selector : kSelectors) {
    if (withheld.count(selector.name) != 0) selector.clear(answers);
  }
  return answers;
}

// m_answers is declared before m_withheld, so Withhold reads `withheld` before it is moved;
// swapping the two members would leave it nothing to strip.
APIManager::APIManager(ParameterAPIs* parameters, ServiceAPIs* services, RunLoop* runLoop,
                       const CapabilityAnswers& answers, std::set<std::string> withheld)
    : m_parameters(parameters),
      m_services(services),
      m_runLoop(runLoop),
      m_answers(Withhold(answers, withheld)),
      m_withheld(std::move(withheld)) {}

// A null name counts as withheld, so strcmp never sees null.
void* APIManager::apiForProtocol(const char* name) {
  if (Withheld(name)) return nullptr;
  if (std::strcmp(name, FxParameterCreationAPI::kProtocolName) == 0) {
    // Casting to the interface before the conversion to void* gives the address of that
    // interface's part of the object, which the caller needs when it casts back.
    return static_cast<FxParameterCreationAPI*>(m_parameters);
  }
  if (std::strcmp(name, FxParameterRetrievalAPI::kProtocolName) == 0) {
    return static_cast<FxParameterRetrievalAPI*>(m_parameters);
  }
  if (std::strcmp(name, FxParameterSettingAPI::kProtocolName) == 0) {
    return static_cast<FxParameterSettingAPI*>(m_parameters);
  }
  if (std::strcmp(name, FxTimingAPI::kProtocolName) == 0) return static_cast<FxTimingAPI*>(m_services);
  if (std::strcmp(name, FxUndoAPI::kProtocolName) == 0) return static_cast<FxUndoAPI*>(m_services);
  if (std::strcmp(name, FxCustomParameterActionAPI::kProtocolName) == 0) {
    return static_cast<FxCustomParameterActionAPI*>(m_services);
  }
  return nullptr;
}

const FxHostClass* APIManager::classFromString(const char* className) {
  if (Withheld(className) || std::strcmp(className, FxHostCapabilities::kClassName) != 0) return nullptr;
  return this;
}

// The argument is not consulted; each call copies the stripped answers into a new object.
std::shared_ptr<FxHostCapabilities> APIManager::allocInitWithAPIManager(FxAPIManager*) const {
  if (m_withheld.count(kInitialiser) != 0) return nullptr;
  return std::make_shared<HostCapabilities>(m_answers);
}

}  // namespace FxEmulation
