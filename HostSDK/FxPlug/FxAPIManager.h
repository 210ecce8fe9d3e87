// The host's API manager and run loop as plug-ins see them.
//
// A plug-in receives the API manager in initWithAPIManager: and keeps it
// without owning it: the host keeps it alive for as long as any instance it
// created lives. Every host service is asked for by protocol name; a host
// may lack any of them.
#pragma once

#include <functional>
#include <memory>

class FxHostCapabilities;
class FxAPIManager;

// The run loop of the host's main thread (performSelector:withObject:
// afterDelay: with a delay of 0): work posted here runs after the host call
// that posted it has returned, when the host drains the loop.
class NSRunLoop {
 public:
  virtual ~NSRunLoop() = default;
  virtual void performAfterDelayZero(std::function<void()> work) = 0;
};

// A host class a plug-in looks up by name at run time (NSClassFromString).
// Only "FxHostCapabilities" is looked up.
class FxHostClass {
 public:
  virtual ~FxHostClass() = default;
  // A new object of the class (alloc and initWithAPIManager:), or null.
  virtual std::shared_ptr<FxHostCapabilities> allocInitWithAPIManager(FxAPIManager* apiManager) const = 0;
};

class FxAPIManager {
 public:
  virtual ~FxAPIManager() = default;
  // The host's object for the named protocol, as a pointer to that
  // protocol's class (FxParameterCreationAPI* for "FxParameterCreationAPI"),
  // or null when the host lacks it. The object lives as long as the manager.
  virtual void* apiForProtocol(const char* protocolName) = 0;
  // The host class of that name, or null (owned by the host).
  virtual const FxHostClass* classFromString(const char* className) = 0;
  // The run loop of the thread that calls the plug-in (owned by the host).
  virtual NSRunLoop* currentRunLoop() = 0;
};

// apiForProtocol for an API class that names its protocol in kProtocolName.
template <class API>
API* FxAPIFor(FxAPIManager* apiManager) {
  return apiManager != nullptr ? static_cast<API*>(apiManager->apiForProtocol(API::kProtocolName)) : nullptr;
}
