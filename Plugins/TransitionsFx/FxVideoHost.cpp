/*
 * Serves an effect's parameter reads from the FxPlug host and refuses everything else. The
 * constructor registers the object as the answer to IID_VideoHost and takes a reference on the
 * effect, which the destructor gives back. GetParam first has the effect describe the index, then
 * hands the read to a fresh CParamConvert at the time captured from the render info, with the
 * current flip setting.
 */
#include "Plugins/TransitionsFx/FxVideoHost.h"

#include <cstring>

#include "Plugins/TransitionsFx/ParamConvert.h"

CFxVideoHost::CFxVideoHost(IVideoEffect* effect, const HostInfo& hostInfo, FxAPIManager* apiManager,
                           const FxRenderInfo& renderInfo)
    : m_apiManager(apiManager),
      m_time(renderInfo.frame),
      m_scaleX(static_cast<float>(renderInfo.scaleX)),
      m_scaleY(static_cast<float>(renderInfo.scaleY)),
      m_renderInfo(renderInfo),
      m_hostInfo(hostInfo),
      m_pEffect(effect) {
  AnswerInterface(IID_VideoHost, static_cast<IVideoHost*>(this));
  if (m_pEffect != nullptr) m_pEffect->AddRef();
}

CFxVideoHost::~CFxVideoHost() {
  if (m_pEffect != nullptr) m_pEffect->Release();
}

bool CFxVideoHost::GetParam(unsigned int index, EffectParam* value, ParamType) {
  if (value == nullptr || m_pEffect == nullptr) return false;
  EffectParamSetup setup;
  std::memset(&setup, 0, sizeof setup);
  if (!m_pEffect->EnumParam(index, &setup)) return false;
  CParamConvert convert(m_pEffect, m_apiManager, m_bFlipped);
  return convert.SetEffectParamFromHost(value, static_cast<int>(index), m_time);
}

// Writes are refused, no frame is ever given out, and releasing one reports success.
bool CFxVideoHost::SetParam(unsigned int, EffectParam*, bool) { return false; }
void* CFxVideoHost::GetFrame(RenderInfo*, FrameParams*) { return nullptr; }
bool CFxVideoHost::ReleaseFrame(void*, FrameParams*) { return true; }
void CFxVideoHost::OnCustomUIEvent(UICallbackParams*) {}
