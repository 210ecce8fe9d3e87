// FxParameterSettingAPI: writing parameter values at a time. Each call
// answers NO, changing nothing, for an unknown id, a parameter of another
// kind or a value the host refuses (outside the parameter's limits, not a
// finite number).
#pragma once

#include "HostSDK/FxPlug/FxTypes.h"

class FxParameterSettingAPI {
 public:
  static constexpr char kProtocolName[] = "FxParameterSettingAPI";

  virtual ~FxParameterSettingAPI() = default;
  virtual bool setXValue(double x, double y, FxParameterId parmId, double time) = 0;
  virtual bool setIntValue(int value, FxParameterId parmId, double time) = 0;
  virtual bool setFloatValue(double value, FxParameterId parmId, double time) = 0;
  virtual bool setRedValue(double red, double green, double blue, FxParameterId parmId, double time) = 0;
  virtual bool setBoolValue(bool value, FxParameterId parmId, double time) = 0;
  virtual bool setCustomParameterValue(const FxCustomParameterValue& value, FxParameterId parmId) = 0;
};
