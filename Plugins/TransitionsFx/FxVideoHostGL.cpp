/*
 * Builds the GL render host on CFxVideoHost and VideoHostGL and hands the plug-in manager's
 * resource manager to the GL layer. A render brackets its work with BeginRender, which opens a
 * session in the context current at that moment and keeps its IGLContext in m_ctx; the texture,
 * target and copy calls below all go through m_ctx, and the destructor closes the session.
 * RenderGPU and RenderGPUForFCPX both funnel into RenderEffect, which copies the sources into step
 * textures, runs the effect's GPU render and copies the alpha-fixed result out. StepTexture frees
 * each step texture on every return.
 */
#include "Plugins/TransitionsFx/FxVideoHostGL.h"

#include "Platform/GLContext.h"

namespace {

// A texture made for one step and freed when the step ends.
class StepTexture {
 public:
  // Keeps the host by reference, so it must not outlive it. m_tex starts zeroed, so a texture that
  // was never made is neither freed nor handed out: Get gives null, which is what the effect
  // receives for a missing second source.
  explicit StepTexture(VideoHostGL& host) : m_host(host) {}
  ~StepTexture() {
    if (m_tex.texture != nullptr) m_host.FreeTexture(m_tex);
  }
  StepTexture(const StepTexture&) = delete;
  StepTexture& operator=(const StepTexture&) = delete;

  TextureParams* Get() { return m_tex.texture != nullptr ? &m_tex : nullptr; }
  TextureParams& Params() { return m_tex; }

 private:
  VideoHostGL& m_host;
  TextureParams m_tex{};
};

}  // namespace

CFxVideoHostGL::CFxVideoHostGL(IResourceManagerGL* resourceManager, IGlobalLogger* logger, IVideoEffect* effect,
                               const HostInfo& hostInfo, FxAPIManager* apiManager, const FxRenderInfo& renderInfo)
    : CFxVideoHost(effect, hostInfo, apiManager, renderInfo),
      VideoHostGL(logger),
      m_sharedContext(renderInfo.sharedContext) {
  SetRManagerGL(resourceManager);
}

CFxVideoHostGL::~CFxVideoHostGL() { EndRender(); }

HRESULT CFxVideoHostGL::QueryInterface(const _GUID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  // Only the GL interface is answered here, through the VideoHostGL base; every other id, IUnknown
  // included, goes to CFxVideoHost, and the reference is counted on the CFxVideoHost side.
  if (IsEqualGUID(iid, IID_VideoHostGL)) {
    *out = static_cast<IVideoHostGL*>(static_cast<VideoHostGL*>(this));
    AddRef();
    return S_OK;
  }
  return CFxVideoHost::QueryInterface(iid, out);
}

bool CFxVideoHostGL::BeginRender() {
  // An open session is reused: a second call returns true without opening another.
  if (m_ctx != nullptr) return true;
  m_session = {nullptr, Platform::GetCurrentGLContext()};
  m_ctx = BeginOpenGL(m_session, true);
  return m_ctx != nullptr;
}

void CFxVideoHostGL::EndRender() {
  if (m_ctx != nullptr) EndOpenGL(m_ctx, m_session, true);
}

bool CFxVideoHostGL::NewTexture(TextureParams* tex, int width, int height, PixelFormat format) {
  bool ok = false;
  // False for a null tex or a failed creation; only a texture that was made gets the flipped flag.
  if (tex == nullptr || !VideoHostGL::CreateTexture(m_ctx, tex, nullptr, width, height, format, nullptr, 0, &ok)) {
    return false;
  }
  tex->flipped = m_bFlipped;
  return true;
}

bool CFxVideoHostGL::WrapHostTexture(TextureParams* tex, unsigned int textureName, int width, int height,
                                     PixelFormat format) {
  IResourceManagerGL* manager = GetRManagerGL();
  if (tex == nullptr || manager == nullptr) return false;
  *tex = TextureParams{};
  // The host's texture name is wrapped, and the whole texture is its region of interest; the
  // result is false when the manager gives no wrapper, with the other fields already set.
  tex->texture = manager->WrapTexture(m_ctx, textureName, width, height, format);
  tex->format = format;
  tex->width = tex->roiWidth = width;
  tex->height = tex->roiHeight = height;
  tex->flipped = m_bFlipped;
  return tex->texture != nullptr;
}

bool CFxVideoHostGL::DrawInto(const TextureParams* tex) { return VideoHostGL::SetRenderTarget(m_ctx, tex, 0, false, false); }

bool CFxVideoHostGL::ClearTarget(float r, float g, float b, float a) {
  return VideoHostGL::ClearCurrentRT(m_ctx, r, g, b, a);
}

bool CFxVideoHostGL::RenderGPU(IVideoGPUEffect* gpu, TextureParams* src1, TextureParams* src2, TextureParams* dst,
                               RenderInfo* info, bool r4fl) {
  // Premultiplication is asked for only when the effect's caps include the alpha flag.
  return RenderEffect(gpu, src1, src2, dst, info, r4fl, (EffectCaps() & kEffectCapAlpha) != 0);
}

bool CFxVideoHostGL::RenderEffect(IVideoGPUEffect* gpu, TextureParams* src1, TextureParams* src2, TextureParams* dst,
                                  RenderInfo* info, bool r4fl, bool premultiply) {
  if (gpu == nullptr || src1 == nullptr || dst == nullptr) return false;
  StepTexture t1(*this), t2(*this);
  // `copied` carries the chain: once a step fails, && skips every later copy as well as the
  // render.
  bool copied = NewTexture(&t1.Params(), src1->width, src1->height, static_cast<PixelFormat>(src1->format));
  if (src2 != nullptr) {
    copied = copied && NewTexture(&t2.Params(), src2->width, src2->height, static_cast<PixelFormat>(src2->format));
  }
  // The step textures were made above in the sources' original formats; with r4fl the caller's
  // structs are then relabelled ARGB32 and stay so after return.
  if (r4fl) {
    src1->format = dst->format = kPixelFormatARGB32;
    if (src2 != nullptr) src2->format = kPixelFormatARGB32;
  }
  auto copyIn = [&](TextureParams& from, TextureParams& to) {
    return r4fl ? AppleR4FLToARGB32(m_ctx, from, to) : CopyGPU(m_ctx, from, to);
  };
  copied = copied && copyIn(*src1, t1.Params());
  if (src2 != nullptr) copied = copied && copyIn(*src2, t2.Params());
  // The effect reads the copies t1 and t2 (t2 is null without src2) and writes into src1, so it
  // never reads the texture it draws into.
  const bool rendered = copied && gpu->RenderOnGPU(1, this, m_ctx, t1.Get(), t2.Get(), src1, info);
  TextureParams* result = FixAlphaPremultiplyForOutput(m_ctx, src1, &t1.Params(), EffectCaps(), premultiply);
  if (!rendered || result == nullptr) return false;
  // dst is written only here, after a successful render; with r4fl the result is converted back to
  // R4FL.
  return r4fl ? ARGB32ToAppleR4FL(m_ctx, *result, *dst, false) : CopyGPU(m_ctx, *result, *dst);
}

bool CFxVideoHostGL::CopyInto(const TextureParams& src, TextureParams& dst, bool floating) {
  return floating ? CopyGPUAndSqrt(m_ctx, src, dst) : CopyGPU(m_ctx, src, dst);
}

bool CFxVideoHostGL::RenderGPUForFCPX(IVideoGPUEffect* gpu, TextureParams* src1, TextureParams* src2,
                                      TextureParams* dst, RenderInfo* info, int width, int height,
                                      PixelFormat format1, PixelFormat format2, PixelFormat formatOut, bool r4fl) {
  if (gpu == nullptr || src1 == nullptr || dst == nullptr) return false;
  // The float test looks at format1 only and sets the transfer for both sources.
  const bool floating = IsFloatFormat(format1);
  StepTexture a(*this), b(*this), o(*this);
  if (!NewTexture(&a.Params(), width, height, format1) || !NewTexture(&o.Params(), width, height, formatOut)) {
    return false;
  }
  CopyInto(*src1, a.Params(), floating);
  bool result = false;
  if (src2 != nullptr) {
    if (!NewTexture(&b.Params(), width, height, format2)) return false;
    CopyInto(*src2, b.Params(), floating);
    // With premultiply off, o holds the straight result for the premultiplying copy below.
    result = RenderEffect(gpu, a.Get(), b.Get(), o.Get(), info, r4fl, false);
  } else {
    result = RenderEffect(gpu, a.Get(), nullptr, o.Get(), info, r4fl, false);
  }
  // The copy into dst runs whatever RenderEffect returned; the float branch also undoes the
  // square-root transfer on the way.
  if (floating) {
    AlphaPremulGPUAndSqr(m_ctx, o.Params(), *dst);
  } else {
    AlphaPremulGPU(m_ctx, o.Params(), *dst);
  }
  return result;
}
