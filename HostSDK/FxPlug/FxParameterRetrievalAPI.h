// FxParameterRetrievalAPI: reading parameter values at a time (the host's
// frame number). Each call answers NO, leaving the outputs as they were,
// for an unknown id or a parameter of another kind.
#pragma once

#include <memory>

#include "HostSDK/FxPlug/FxImage.h"
#include "HostSDK/FxPlug/FxTypes.h"

class FxParameterRetrievalAPI {
 public:
  static constexpr char kProtocolName[] = "FxParameterRetrievalAPI";

  virtual ~FxParameterRetrievalAPI() = default;
  virtual bool getXValue(double* x, double* y, FxParameterId parmId, double time) = 0;
  virtual bool getIntValue(int* value, FxParameterId parmId, double time) = 0;
  virtual bool getFloatValue(double* value, FxParameterId parmId, double time) = 0;
  virtual bool getRedValue(double* red, double* green, double* blue, FxParameterId parmId, double time) = 0;
  virtual bool getBoolValue(bool* value, FxParameterId parmId, double time) = 0;
  // Custom parameters hold one value for the whole clip.
  virtual bool getCustomParameterValue(FxCustomParameterValue* value, FxParameterId parmId) = 0;
  // The picture in an image parameter at `time`, rendered for `requestInfo`,
  // as a bitmap the caller shares with the host: its pixels live as long as
  // the bitmap object. Answers NO (and no bitmap) when the well is empty.
  virtual bool getBitmap(std::shared_ptr<FxBitmap>* bitmap, double* layerOffsetX, double* layerOffsetY,
                         const FxRenderInfo& requestInfo, FxParameterId parmId, double time) = 0;
  // The same picture as a texture of the host's GL context (current during
  // a render), for a render on the GPU; the texture lives as long as the
  // object. Answers NO (and no texture) when the well is empty.
  virtual bool getTexture(std::shared_ptr<FxTexture>* texture, double* layerOffsetX, double* layerOffsetY,
                          const FxRenderInfo& requestInfo, FxParameterId parmId, double time) = 0;
};
