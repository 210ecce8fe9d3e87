// The protocols a plug-in class conforms to, as C++ classes. An instance
// answers which of them it conforms to (conformsToProtocol:) through the
// as...() functions; the host calls it only from its main thread.
#pragma once

#include <memory>

#include "HostSDK/FxPlug/FxImage.h"
#include "HostSDK/FxPlug/FxTypes.h"

class NSView;
class FxFilter;
class FxCustomParameterViewHost;

class FxBaseEffect {
 public:
  virtual ~FxBaseEffect() = default;
  virtual FxPropertiesDictionary properties() = 0;
  virtual bool variesOverTime() = 0;
  virtual bool needsRandomFrameAccess() = 0;
  // Adds the instance's parameters with FxParameterCreationAPI.
  virtual bool addParameters() = 0;
  // The user (or the plug-in) changed a parameter; always answered YES.
  virtual bool parameterChanged(FxParameterId parmId) = 0;

  virtual FxFilter* asFilter() { return nullptr; }
  virtual FxCustomParameterViewHost* asCustomParameterViewHost() { return nullptr; }
};

// A one-input effect that renders the host's frames.
class FxFilter {
 public:
  virtual ~FxFilter() = default;
  virtual bool getOutputWidth(unsigned int* width, unsigned int* height, const FxImage* input,
                              const FxRenderInfo& renderInfo) = 0;
  virtual bool frameSetup(const FxRenderInfo& renderInfo, const FxImage* input, bool* canRenderHardware,
                          bool* canRenderSoftware) = 0;
  virtual bool renderOutput(FxImage* output, const FxImage* input, const FxRenderInfo& renderInfo) = 0;
  virtual bool frameCleanup() = 0;
};

// Plug-ins that draw some parameters themselves (parameters flagged
// kFxParameterFlag_CUSTOM_UI).
class FxCustomParameterViewHost {
 public:
  virtual ~FxCustomParameterViewHost() = default;
  // A new view for the parameter, or null. The host shares it with the plug-in.
  virtual std::shared_ptr<NSView> createViewForParm(FxParameterId parmId) = 0;
};
