#include "Tools/Renderers.h"

#include "Common/OpenGLHelpers/GPURender.h"

namespace Tools {

namespace {

// The suffix of the family name that asks the manager for out-of-process effects.
constexpr char kOutOfProcessSuffix[] = " [OOP]";

Status CheckFrames(const Picture& a, const Picture& b, const Picture& out) {
  if (a.Empty() || !a.SameSize(b) || !a.SameSize(out) || a.IsFloat() != b.IsFloat() ||
      a.IsFloat() != out.IsFloat()) {
    return Status::Error("the frames of one render must have one size and format");
  }
  return Status::Ok();
}

// Renders through IVideoEffect::Render: the CPU mode, and the out-of-process
// mode (the proxy effect has the same face). An effect that answers
// IEffectErrorInfo has its reason told: in the error of a failed render, and
// for the out-of-process proxy, once, in the notice that it rendered in this
// process instead.
class EffectRenderer : public Renderer {
 public:
  EffectRenderer(const RenderSetup& setup, ComSmartPtr<IVideoEffect> effect, std::string description,
                 bool outOfProcess = false)
      : m_setup(setup),
        m_effect(std::move(effect)),
        m_errorInfo(m_effect.Query<IEffectErrorInfo>(IID_EffectErrorInfo)),
        m_description(std::move(description)),
        m_noticeDue(outOfProcess) {
    if (IFrameProcessor* processor = setup.link->GetManager()->GetFrameProcessor()) {
      ComSmartPtr<IFrameProcessor> owned(processor);
      m_unpremultiplier = owned.Query<IFrameProcessor3>(IID_FrameProcessor3);
    }
  }

  Status Render(Picture& a, Picture& b, Picture& out, RenderInfo& info) override {
    Status status = CheckFrames(a, b, out);
    if (!status.ok()) return status;
    FrameParams in1 = a.Frame(), in2 = b.Frame(), result = out.Frame();
    if (!m_effect->Render(m_setup.host, &in1, &in2, &result, &info)) {
      const std::string reason = Reason();
      m_noticeDue = false;  // the error says it
      return Status::Error(m_setup.effect.name + " could not render (" + m_description +
                           (reason.empty() ? "" : ": " + reason) + ")");
    }
    // The output counts as straight alpha unless the effect truthfully marks it.
    if ((m_effect->GetCaps() & kEffectCapPremultOutput) && result.premultAlpha) {
      FrameParams frame = out.Frame();
      if (!m_unpremultiplier || !m_unpremultiplier->Unpremultiply(&frame)) {
        return Status::Error("cannot turn the premultiplied output of " + m_setup.effect.name + " into straight alpha");
      }
    }
    return Status::Ok();
  }

  std::string Description() const override { return m_description; }

  std::string TakeNotice() override {
    const std::string reason = m_noticeDue ? Reason() : std::string();
    if (reason.empty()) return reason;
    m_noticeDue = false;
    return m_setup.effect.name + " was rendered in process because the out-of-process render failed: " + reason;
  }

 private:
  // What the effect says of its last render; empty when it says nothing.
  std::string Reason() const {
    const char* text = m_errorInfo ? m_errorInfo->GetLastErrorText() : nullptr;
    return text ? text : "";
  }

  RenderSetup m_setup;
  ComSmartPtr<IVideoEffect> m_effect;
  ComSmartPtr<IEffectErrorInfo> m_errorInfo;
  ComSmartPtr<IFrameProcessor3> m_unpremultiplier;
  std::string m_description;
  bool m_noticeDue;
};

// Renders through IVideoGPUEffect::RenderOnGPU in one GL session that stays
// open for the life of the renderer.
class GpuRenderer : public Renderer {
 public:
  GpuRenderer(const RenderSetup& setup, ComSmartPtr<IVideoEffect> effect, ComSmartPtr<IVideoGPUEffect> gpu)
      : m_setup(setup), m_effect(std::move(effect)), m_gpu(std::move(gpu)), m_session(*setup.host) {}

  bool HasContext() const { return m_session.Context() != nullptr; }

  Status Render(Picture& a, Picture& b, Picture& out, RenderInfo& info) override {
    Status status = CheckFrames(a, b, out);
    if (!status.ok()) return status;
    FrameParams in1 = a.Frame(), in2 = b.Frame(), result = out.Frame();
    const HRESULT hr = GPURender::RenderFrames(*m_setup.host, m_setup.host, m_session.Context(), m_gpu.Get(),
                                               &in1, &in2, &result, &info);
    if (hr != S_OK) return Status::Error(m_setup.effect.name + " could not render on the GPU");
    return Status::Ok();
  }

  std::string Description() const override { return "gpu"; }

 private:
  RenderSetup m_setup;
  ComSmartPtr<IVideoEffect> m_effect;
  ComSmartPtr<IVideoGPUEffect> m_gpu;
  GPURender::Session m_session;
};

Status MakeGpuRenderer(const RenderSetup& setup, ComSmartPtr<IVideoEffect> effect,
                       std::unique_ptr<Renderer>& renderer) {
  IResourceManagerGL* rm = setup.link->GetResourceManagerGL();
  if (!rm) return Status::Error("the plug-in manager offers no OpenGL resource manager");
  setup.host->SetRManagerGL(rm);
  IVideoGPUEffect* face = nullptr;
  const bool supported = setup.host->IsSupportedGL(effect.Get(), &face, nullptr);
  ComSmartPtr<IVideoGPUEffect> gpu(face);
  if (!supported || !gpu) return Status::Error(setup.effect.name + " cannot render on the GPU");
  auto gpuRenderer = std::make_unique<GpuRenderer>(setup, std::move(effect), std::move(gpu));
  if (!gpuRenderer->HasContext()) return Status::Error("no OpenGL context is available");
  renderer = std::move(gpuRenderer);
  return Status::Ok();
}

}  // namespace

Status MakeRenderer(RenderMode mode, const RenderSetup& setup, std::unique_ptr<Renderer>& renderer) {
  IZoetra2* manager = setup.link ? setup.link->GetManager() : nullptr;
  if (!manager || !setup.host) return Status::Error("the plug-in manager is not loaded");
  const EffectCatalog catalog(manager, setup.family);
  if (mode == RenderMode::kOop) {
    const std::string family = setup.family + kOutOfProcessSuffix;
    ComSmartPtr<IVideoEffect> proxy(manager->CreateEffect(family.c_str(), setup.effect.id));
    if (proxy) {
      renderer = std::make_unique<EffectRenderer>(setup, std::move(proxy), "oop", true);
      return Status::Ok();
    }
  }
  ComSmartPtr<IVideoEffect> effect = catalog.Create(setup.effect.id);
  if (!effect) return Status::Error("the plug-in manager cannot create " + setup.effect.name);
  if (mode == RenderMode::kGpu) return MakeGpuRenderer(setup, std::move(effect), renderer);
  renderer = std::make_unique<EffectRenderer>(setup, std::move(effect),
                                              mode == RenderMode::kOop ? "in process (no out-of-process variant)" : "cpu");
  return Status::Ok();
}

RenderInfo MakeRenderInfo(double progress, int index, int count, double fps) {
  RenderInfo info{};
  info.size = sizeof(RenderInfo);
  info.validFlags = kRenderInfoAll;
  info.progress = progress;
  info.time = index / fps;
  info.duration = count / fps;
  info.framesPerSec = fps;
  info.aspectRatio = 1.0;
  info.frameNumber = index;
  info.field = kFieldWhole;
  info.scale = 1.0;
  return info;
}

}  // namespace Tools
