// CParamConvert: moves one parameter value at a time between an effect's
// normalised form (EffectParam) and the host's FxPlug parameter
// (id = kFxFirstEffectParamId + index), at a given time.
//
// Lives for one operation. Holds one reference to the effect; the API
// manager is the host's (not owned).
#pragma once

#include "Common/ComSupport.h"
#include "Contract/EffectInterfaces.h"
#include "HostSDK/FxPlug/FxAPIManager.h"

class CParamConvert {
 public:
  CParamConvert(IVideoEffect* effect, FxAPIManager* apiManager, bool flipped);
  ~CParamConvert();
  CParamConvert(const CParamConvert&) = delete;
  CParamConvert& operator=(const CParamConvert&) = delete;

  // Writes the effect value to the host: first a fixed neutral value, then
  // the value itself (so that the host sees a change even when the value is
  // the one it holds). Answers the value write's result; YES for a group.
  bool SetHostParamFromEffect(int index, EffectParam* value, double time);
  // Reads the host value into `value` (its type taken from the effect's
  // description). A failed host read yields the conversion of 0.
  bool SetEffectParamFromHost(EffectParam* value, int index, double time);

 private:
  bool Describe(int index, EffectParamSetup* setup);

  IVideoEffect* m_pEffect;
  FxAPIManager* m_apiManager;
  bool m_bFlipped;
};
