// CFxTransitionsHostBase: the OpenGL render path (host textures in, host
// texture out) and the probe that decides whether an effect may take it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "Common/Posix/LibLinkPosix.h"
#include "Plugins/TransitionsFx/FxHostBase.h"
#include "Plugins/TransitionsFx/FxVideoHostGL.h"
#include "Plugins/TransitionsFx/TransitionToImage.h"

namespace {

PixelFormat TextureFormatFor(const FxImage& image) {
  return image.depth() > 8 ? kPixelFormatBGRA32 : kPixelFormatBGRA8;
}

// The host's framebuffers, viewport and matrices, put back when the object
// goes, so that the plug-in's own render targets never leak into the host's
// drawing onto its output.
class HostDrawingState {
 public:
  HostDrawingState() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
  }
  ~HostDrawingState() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  HostDrawingState(const HostDrawingState&) = delete;
  HostDrawingState& operator=(const HostDrawingState&) = delete;

 private:
  GLint m_draw = 0;
  GLint m_read = 0;
  GLint m_viewport[4] = {0, 0, 0, 0};
};

// Cuts the region of `in` to the middle of it when it is larger than `out`
// by at least two pixels (the filter's centring).
void Centre(TextureParams* in, const TextureParams& out) {
  const int across = (in->width - out.width) / 2;
  if (in->width - out.width >= 2) {
    in->roiX += across;
    in->roiWidth -= 2 * across;
  }
  const int down = (in->height - out.height) / 2;
  if (in->height - out.height >= 2) {
    in->roiY += down;
    in->roiHeight -= 2 * down;
  }
}

}  // namespace

bool CFxTransitionsHostBase::ProbeGPU(const FxRenderInfo& renderInfo) {
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  if (!effect || !m_pLibLink) return false;
  ComSmartPtr<IVideoGPUEffect> gpu = effect.Query<IVideoGPUEffect>(IID_VideoGPUEffect);
  if (!gpu) return false;
  ComSmartPtr<CFxVideoHostGL> host(new CFxVideoHostGL(m_pLibLink->GetResourceManagerGL(), nullptr, effect.Get(),
                                                      getHostInfo(), m_apiManager, renderInfo));
  GPUCaps caps{};
  return host->GetEffectCaps(effect.Get(), caps) && (caps.flags & kGPUCapsCanRenderGL) != 0;
}

bool CFxTransitionsHostBase::canRenderHardware(const FxRenderInfo& renderInfo) {
  if (!m_bOpenGLChecked) {
    m_bOpenGLChecked = true;
    m_bCanRenderOpenGL = ProbeGPU(renderInfo);
  }
  return m_bCanRenderOpenGL && !isForceCPU();
}

bool CFxTransitionsHostBase::renderOutputUsingGL(FxTexture* output, const FxTexture& input,
                                                 const FxRenderInfo& renderInfo, bool transition) {
  ComSmartPtr<IVideoEffect> effect = CreateEffect();
  if (!effect || !m_pLibLink) return false;
  if (!transition) {
    if (ComSmartPtr<IEffectUniqueId> id = effect.Query<IEffectUniqueId>(IID_EffectUniqueId)) id->SetId(getUniqueEffectId());
  }
  ComSmartPtr<IVideoGPUEffect> gpu = effect.Query<IVideoGPUEffect>(IID_VideoGPUEffect);
  if (!gpu) return false;

  std::shared_ptr<FxTexture> second;
  if (transition) second = TransitionToImage<FxTexture>(m_apiManager, &FxParameterRetrievalAPI::getTexture, renderInfo);

  bool result = false;
  const unsigned int temp = getTempTexture(*output);
  {
    HostDrawingState hostState;
    RenderInfo info = getRenderInfoFromFx(renderInfo, output);
    ComSmartPtr<CFxVideoHostGL> host(new CFxVideoHostGL(m_pLibLink->GetResourceManagerGL(), nullptr, effect.Get(),
                                                        getHostInfo(), m_apiManager, renderInfo));
    host->UseDownscaledFields(m_bDownscaleFields);
    host->UseFlippedBitmaps(m_bFlipped);
    if (host->BeginRender()) {
      result = RenderTextures(host.Get(), gpu.Get(), input, second.get(), temp, *output, &info, renderInfo, transition);
      host->EndRender();
    }
  }
  drawTexture(temp, *output);
  return result;
}

bool CFxTransitionsHostBase::FillFromHost(CFxVideoHostGL* host, TextureParams* tex, const FxTexture& from, int width,
                                          int height, PixelFormat format) {
  if (!host->NewTexture(tex, width, height, format)) return false;
  host->DrawInto(tex);
  drawTextureRect(from);
  host->DrawInto(nullptr);
  return true;
}

bool CFxTransitionsHostBase::RenderTextures(CFxVideoHostGL* host, IVideoGPUEffect* gpu, const FxTexture& input,
                                            const FxTexture* second, unsigned int temp, const FxTexture& output,
                                            RenderInfo* info, const FxRenderInfo& renderInfo, bool transition) {
  const int width = std::min(input.width(), output.width());
  const int height = std::min(input.height(), output.height());
  const PixelFormat inFormat = TextureFormatFor(input);
  TextureParams in{}, in2{}, out{};
  const bool made =
      (transition ? FillFromHost(host, &in, input, width, height, inFormat)
                  : FillFromHost(host, &in, input, input.width(), input.height(), inFormat)) &&
      host->WrapHostTexture(&out, temp, width, height, TextureFormatFor(output));
  bool result = false;
  if (made && transition) {
    const bool filled = second != nullptr
                            ? FillFromHost(host, &in2, *second, second->width(), second->height(), TextureFormatFor(*second))
                            : ClearedTexture(host, &in2, width, height, inFormat);
    if (filled) result = RenderOnHost(host, gpu, &in, &in2, &out, info, width, height, false);
  } else if (made) {
    Centre(&in, out);
    if ((host->EffectCaps() & kEffectCapFieldAspect) != 0 && renderInfo.fieldOrder != kFxFieldOrder_PROGRESSIVE) {
      info->aspectRatio *= 0.5;
    }
    result = RenderOnHost(host, gpu, &in, nullptr, &out, info, width, height, input.pixelFormat() == kFxPixelFormat_R4FL);
  }
  for (TextureParams* tex : {&in, &in2, &out}) {
    if (tex->texture != nullptr) host->FreeTexture(*tex);
  }
  return result;
}

bool CFxTransitionsHostBase::ClearedTexture(CFxVideoHostGL* host, TextureParams* tex, int width, int height,
                                            PixelFormat format) {
  if (!host->NewTexture(tex, width, height, format)) return false;
  host->DrawInto(tex);
  host->ClearTarget(0, 0, 0, 0);
  host->DrawInto(nullptr);
  return true;
}

bool CFxTransitionsHostBase::RenderOnHost(CFxVideoHostGL* host, IVideoGPUEffect* gpu, TextureParams* in,
                                          TextureParams* in2, TextureParams* out, RenderInfo* info, int width,
                                          int height, bool r4fl) {
  if (m_bHostIsFcp7) return host->RenderGPU(gpu, in, in2, out, info, r4fl);
  const auto format = [](const TextureParams* tex) { return static_cast<PixelFormat>(tex->format); };
  return host->RenderGPUForFCPX(gpu, in, in2, out, info, width, height, format(in),
                                in2 != nullptr ? format(in2) : format(in), format(out), r4fl);
}
