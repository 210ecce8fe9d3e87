// CFxVideoHost: the host an effect sees while the FxPlug plug-in works with
// it (Info, Help, and the renders). It reads parameter values from the
// FxPlug host at the time it was made for; it serves no other frames.
//
// Reference counted, created with one reference for the creator. Holds one
// reference to the effect (released by the destructor); the API manager is
// the host's (not owned).
#pragma once

#include "Common/ComSupport.h"
#include "Contract/EffectInterfaces.h"
#include "HostSDK/FxPlug/FxAPIManager.h"
#include "HostSDK/FxPlug/FxImage.h"

class CFxVideoHost : public ComObject<IVideoHost> {
 public:
  CFxVideoHost(IVideoEffect* effect, const HostInfo& hostInfo, FxAPIManager* apiManager,
               const FxRenderInfo& renderInfo);

  bool GetParam(unsigned int index, EffectParam* value, ParamType type) override;
  bool SetParam(unsigned int index, EffectParam* value, bool flag) override;
  void* GetFrame(RenderInfo* when, FrameParams* frame) override;
  bool ReleaseFrame(void* handle, FrameParams* frame) override;
  void OnCustomUIEvent(UICallbackParams* event) override;
  HostInfo GetHostInfo() override { return m_hostInfo; }

  void UseDownscaledFields(bool downscale) { m_bDownscaleFields = downscale; }
  void UseFlippedBitmaps(bool flipped) { m_bFlipped = flipped; }

 protected:
  ~CFxVideoHost() override;

  FxAPIManager* m_apiManager;
  double m_time;
  float m_scaleX;
  float m_scaleY;
  FxRenderInfo m_renderInfo;
  bool m_bDownscaleFields = false;
  bool m_bFlipped = true;
  HostInfo m_hostInfo;
  IVideoEffect* m_pEffect;
};
