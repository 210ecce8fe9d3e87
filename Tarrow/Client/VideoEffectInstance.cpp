#include "Tarrow/Client/VideoEffectInstance.h"

#include "Tarrow/Client/InterProcessVideoEffect.h"
#include "Tarrow/Client/InterProcessVideoEffectManager.h"

namespace TWC {

VideoEffectInstance::VideoEffectInstance(std::shared_ptr<InterProcessVideoEffectManager> pool,
                                         IVideoEffect* effect, IFrameProcessor* processor, const char* family,
                                         unsigned int id)
    : m_pool(std::move(pool)),
      m_effect(ComSmartPtr<IVideoEffect>::Share(effect)),
      m_processor(ComSmartPtr<IFrameProcessor>::Share(processor)),
      m_family(family ? family : ""),
      m_id(id) {
  m_toolTips = m_effect.Query<IParamToolTip>(IID_ParamToolTip);
  m_uniqueId = m_effect.Query<IEffectUniqueId>(IID_EffectUniqueId);
  AnswerInterface(IID_IUnknown, static_cast<IVideoEffect*>(this));
  AnswerInterface(IID_VideoEffect, static_cast<IVideoEffect*>(this));
  if (m_uniqueId) AnswerInterface(IID_EffectUniqueId, static_cast<IEffectUniqueId*>(this));
  if (m_toolTips) AnswerInterface(IID_ParamToolTip, static_cast<IParamToolTip*>(this));
  AnswerInterface(IID_EffectErrorInfo, static_cast<IEffectErrorInfo*>(this));
}

VideoEffectInstance::~VideoEffectInstance() = default;

const char* VideoEffectInstance::GetName() { return m_effect->GetName(); }

uint32_t VideoEffectInstance::GetCaps() { return m_effect->GetCaps(); }

bool VideoEffectInstance::EnumParam(unsigned int index, EffectParamSetup* setup) {
  return m_effect->EnumParam(index, setup);
}

const char* VideoEffectInstance::EnumPreset(unsigned int index) { return m_effect->EnumPreset(index); }

bool VideoEffectInstance::EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) {
  return m_effect->EnumPresetData(preset, param, value);
}

void VideoEffectInstance::SetId(unsigned int id) {
  if (m_uniqueId) m_uniqueId->SetId(id);
}

unsigned int VideoEffectInstance::GetId() { return m_uniqueId ? m_uniqueId->GetId() : 0; }

const char* VideoEffectInstance::EnumToolTip(unsigned int index) {
  return m_toolTips ? m_toolTips->EnumToolTip(index) : nullptr;
}

const char* VideoEffectInstance::GetLastErrorText() {
  std::lock_guard<std::mutex> lock(m_failureMutex);
  return m_failure.empty() ? nullptr : m_failure.c_str();
}

void VideoEffectInstance::KeepFailure(const std::string& reason) {
  std::lock_guard<std::mutex> lock(m_failureMutex);
  if (m_failure.empty()) m_failure = reason;
}

bool VideoEffectInstance::Render(IVideoHost* host, FrameParams* in1, FrameParams* in2, FrameParams* out,
                                 RenderInfo* info) {
  if (!m_inProcess.load()) {
    const TW::Outcome remote = RenderRemotely(host, in1, in2, out, info);
    if (remote.ok()) return true;
    // One failed attempt: this frame and every later one render in process.
    KeepFailure(remote.message());
    m_inProcess.store(true);
  }
  return m_effect->Render(host, in1, in2, out, info);
}

TW::Outcome VideoEffectInstance::RenderRemotely(IVideoHost* host, FrameParams* in1, FrameParams* in2,
                                                FrameParams* out, RenderInfo* info) {
  // The handle goes back to the pool when this function returns.
  std::shared_ptr<InterProcessVideoEffect> renderer = m_pool ? m_pool->GetRenderer(this) : nullptr;
  if (!renderer) return TW::Outcome::Failure("no render server could be started");
  return renderer->Render(this, m_family.c_str(), m_id, host, in1, in2, out, info, m_processor.Get());
}

}  // namespace TWC
