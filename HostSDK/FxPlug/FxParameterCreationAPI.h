// FxParameterCreationAPI: how a plug-in adds its parameters to the host
// (during addParameters). Every call answers whether the host took the
// parameter. Ids are the plug-in's and unique within one instance.
#pragma once

#include <string>
#include <vector>

#include "HostSDK/FxPlug/FxTypes.h"

class FxParameterCreationAPI {
 public:
  static constexpr char kProtocolName[] = "FxParameterCreationAPI";

  virtual ~FxParameterCreationAPI() = default;
  virtual bool addPointParameterWithName(const std::string& name, FxParameterId parmId, double defaultX,
                                         double defaultY, unsigned int parmFlags) = 0;
  virtual bool addPopupMenuWithName(const std::string& name, FxParameterId parmId, int defaultValue,
                                    const std::vector<std::string>& menuEntries, unsigned int parmFlags) = 0;
  virtual bool addFloatSliderWithName(const std::string& name, FxParameterId parmId, double defaultValue,
                                      double parameterMin, double parameterMax, double sliderMin, double sliderMax,
                                      double delta, unsigned int parmFlags) = 0;
  // Angles are in radians.
  virtual bool addAngleSliderWithName(const std::string& name, FxParameterId parmId, double defaultValue,
                                      double parameterMin, double parameterMax, unsigned int parmFlags) = 0;
  // Colour channels are 0 to 1.
  virtual bool addColorParameterWithName(const std::string& name, FxParameterId parmId, double defaultRed,
                                         double defaultGreen, double defaultBlue, unsigned int parmFlags) = 0;
  virtual bool addToggleButtonWithName(const std::string& name, FxParameterId parmId, bool defaultValue,
                                       unsigned int parmFlags) = 0;
  virtual bool addIntSliderWithName(const std::string& name, FxParameterId parmId, int defaultValue,
                                    int parameterMin, int parameterMax, int sliderMin, int sliderMax, int delta,
                                    unsigned int parmFlags) = 0;
  virtual bool addCustomParameterWithName(const std::string& name, FxParameterId parmId,
                                          const FxCustomParameterValue& defaultValue, unsigned int parmFlags) = 0;
  // A well the user drops a clip or picture on.
  virtual bool addImageReferenceWithName(const std::string& name, FxParameterId parmId, unsigned int parmFlags) = 0;
  // Parameters added until the matching end belong to the group.
  virtual bool startParameterSubGroup(const std::string& name, FxParameterId parmId, unsigned int parmFlags) = 0;
  virtual bool endParameterSubGroup() = 0;
};
