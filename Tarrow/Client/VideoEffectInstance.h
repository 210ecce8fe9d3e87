// TWC::VideoEffectInstance: the proxy effect handed out by the client. It
// wraps an in-process effect and behaves exactly like it, except that Render
// first tries a Tarrow server and, after the first failure, renders in
// process for good; the reason of that failure is answered through
// IEffectErrorInfo, so that the host can tell its user.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Tarrow/Common/Outcome.h"

namespace TWC {

class InterProcessVideoEffectManager;

// Holds references to the wrapped effect (and its optional unique-id and
// tool-tip faces), the frame processor, and a share of the client's pool.
// Answers IID_EffectUniqueId and IID_ParamToolTip only when the wrapped effect
// does, IID_EffectErrorInfo always. Render may be called from any host thread.
class VideoEffectInstance final
    : public ComObject<IVideoEffect, IEffectUniqueId, IParamToolTip, IEffectErrorInfo> {
 public:
  // Takes references of its own on `effect` (not null) and `processor`.
  VideoEffectInstance(std::shared_ptr<InterProcessVideoEffectManager> pool, IVideoEffect* effect,
                      IFrameProcessor* processor, const char* family, unsigned int id);

  const char* GetName() override;
  uint32_t GetCaps() override;
  bool EnumParam(unsigned int index, EffectParamSetup* setup) override;
  bool Render(IVideoHost* host, FrameParams* in1, FrameParams* in2, FrameParams* out, RenderInfo* info) override;
  const char* EnumPreset(unsigned int index) override;
  bool EnumPresetData(unsigned int preset, unsigned int param, EffectParam* value) override;
  void SetId(unsigned int id) override;
  unsigned int GetId() override;
  const char* EnumToolTip(unsigned int index) override;
  // Why the remote render failed and rendering moved into this process; null
  // while it has not. Written once, so the text lives as long as the proxy.
  const char* GetLastErrorText() override;

  // Whether a remote render has failed, so every render now runs in process.
  bool IsInProcess() const { return m_inProcess.load(); }

 private:
  ~VideoEffectInstance() override;
  TW::Outcome RenderRemotely(IVideoHost* host, FrameParams* in1, FrameParams* in2, FrameParams* out,
                             RenderInfo* info);
  // Keeps the reason of the first remote failure; later ones are not kept.
  void KeepFailure(const std::string& reason);

  std::shared_ptr<InterProcessVideoEffectManager> m_pool;
  ComSmartPtr<IVideoEffect> m_effect;
  ComSmartPtr<IFrameProcessor> m_processor;
  std::string m_family;
  unsigned int m_id;
  ComSmartPtr<IParamToolTip> m_toolTips;
  ComSmartPtr<IEffectUniqueId> m_uniqueId;
  std::atomic<bool> m_inProcess{false};
  std::mutex m_failureMutex;
  std::string m_failure;  // guarded by m_failureMutex; never changed once set
};

}  // namespace TWC
