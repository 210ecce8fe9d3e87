// CFxVideoHostGL: the host an effect sees while the FxPlug plug-in renders it
// with OpenGL. It answers IVideoHost as CFxVideoHost does and adds the GL
// host layer (VideoHostGL) over the plug-in manager's GL resource manager.
//
// One object serves one render (or one GPU probe) and is released at its end.
// A GL session is open between BeginRender and EndRender only; it runs in the
// context that was current at BeginRender (the host's). Every texture the
// object makes is freed by its maker through FreeTexture.
#pragma once

#include "Common/OpenGLHelpers/VideoHostGL.h"
#include "Plugins/TransitionsFx/FxVideoHost.h"

class CFxVideoHostGL : public CFxVideoHost, public VideoHostGL {
 public:
  CFxVideoHostGL(IResourceManagerGL* resourceManager, IGlobalLogger* logger, IVideoEffect* effect,
                 const HostInfo& hostInfo, FxAPIManager* apiManager, const FxRenderInfo& renderInfo);

  // IUnknown and IVideoHost of both bases, answered by the CFxVideoHost part.
  HRESULT QueryInterface(const _GUID& iid, void** out) override;
  uint32_t AddRef() override { return CFxVideoHost::AddRef(); }
  uint32_t Release() override { return CFxVideoHost::Release(); }
  bool GetParam(unsigned int index, EffectParam* value, ParamType type) override {
    return CFxVideoHost::GetParam(index, value, type);
  }
  bool SetParam(unsigned int index, EffectParam* value, bool flag) override {
    return CFxVideoHost::SetParam(index, value, flag);
  }
  void* GetFrame(RenderInfo* when, FrameParams* frame) override { return CFxVideoHost::GetFrame(when, frame); }
  bool ReleaseFrame(void* handle, FrameParams* frame) override { return CFxVideoHost::ReleaseFrame(handle, frame); }
  void OnCustomUIEvent(UICallbackParams* event) override { CFxVideoHost::OnCustomUIEvent(event); }
  HostInfo GetHostInfo() override { return CFxVideoHost::GetHostInfo(); }

  // The session around a render, in the context current at BeginRender.
  bool BeginRender();
  void EndRender();
  IGLContext* Context() const { return m_ctx; }
  // The host's context the render information named (an EGLContext).
  void* SharedContext() const { return m_sharedContext; }
  uint32_t EffectCaps() const { return m_pEffect != nullptr ? m_pEffect->GetCaps() : 0; }

  // Textures of the open session, marked with the host's flipped flag.
  bool NewTexture(TextureParams* tex, int width, int height, PixelFormat format);
  bool WrapHostTexture(TextureParams* tex, unsigned int textureName, int width, int height, PixelFormat format);
  bool DrawInto(const TextureParams* tex);  // null: back to the host's framebuffer
  bool ClearTarget(float r, float g, float b, float a);

  // Renders the effect's GPU face from src1 (and src2) into dst; with `r4fl`
  // the sources hold R4FL texels and dst receives them. An effect that
  // handles alpha gives its result premultiplied. False, with dst unwritten,
  // when a copy or the effect's render fails.
  bool RenderGPU(IVideoGPUEffect* gpu, TextureParams* src1, TextureParams* src2, TextureParams* dst,
                 RenderInfo* info, bool r4fl);
  // RenderGPU over copies of width x height made in the sources' formats
  // (float sources through the square-root transfer), for hosts without
  // custom views; the straight result is premultiplied onto dst once, by the
  // last step (which also undoes the transfer), as RenderGPU would have
  // premultiplied it already: so every path gives a premultiplied result.
  bool RenderGPUForFCPX(IVideoGPUEffect* gpu, TextureParams* src1, TextureParams* src2, TextureParams* dst,
                        RenderInfo* info, int width, int height, PixelFormat format1, PixelFormat format2,
                        PixelFormat formatOut, bool r4fl);

 protected:
  ~CFxVideoHostGL() override;

 private:
  bool CopyInto(const TextureParams& src, TextureParams& dst, bool floating);
  // RenderGPU, premultiplying the result only when `premultiply`.
  bool RenderEffect(IVideoGPUEffect* gpu, TextureParams* src1, TextureParams* src2, TextureParams* dst,
                    RenderInfo* info, bool r4fl, bool premultiply);

  void* m_sharedContext;
  GLSessionInfo m_session;
  IGLContext* m_ctx = nullptr;
};
