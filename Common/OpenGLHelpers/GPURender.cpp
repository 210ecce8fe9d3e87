#include "Common/OpenGLHelpers/GPURender.h"

#include <cstdlib>

namespace GPURender {

Session::Session(VideoHostGL& host, VideoHostGL::GLSessionInfo info, bool flush)
    : m_host(host), m_info(info), m_flush(flush) {
  m_ctx = m_host.BeginOpenGL(m_info, m_flush);
}

Session::~Session() { m_host.EndOpenGL(m_ctx, m_info, m_flush); }

bool ScopedTexture::Upload(const FrameParams& frame, int width, int height) {
  Free();
  if (!frame.buffer || width <= 0 || height <= 0 || width > frame.width || height > frame.height) return false;
  if (frame.depth > 0 && std::abs(static_cast<long long>(frame.span)) < static_cast<long long>(width) * frame.depth) {
    return false;
  }
  bool ok = false;
  if (!m_host.CreateTexture(m_ctx, &m_tex, nullptr, width, height, static_cast<PixelFormat>(frame.format),
                            frame.buffer, frame.span, &ok)) {
    m_tex = TextureParams{};
    return false;
  }
  m_tex.flipped = frame.flipped;
  m_tex.premultAlpha = frame.premultAlpha;
  return true;
}

bool ScopedTexture::Create(int width, int height, PixelFormat format, bool flipped, bool premultAlpha) {
  Free();
  if (width <= 0 || height <= 0) return false;
  bool ok = false;
  if (!m_host.CreateTexture(m_ctx, &m_tex, nullptr, width, height, format, nullptr, 0, &ok)) {
    m_tex = TextureParams{};
    return false;
  }
  m_tex.flipped = flipped;
  m_tex.premultAlpha = premultAlpha;
  return true;
}

bool ScopedTexture::Download(IVideoHostGL& host, IGLContext* ctx, const TextureParams& tex, FrameParams& frame,
                             int width, int height) {
  if (!frame.buffer || width > frame.width || height > frame.height) return false;
  return host.DumpTexture(ctx, tex, width, height, frame.span, frame.buffer);
}

void ScopedTexture::Free() {
  if (m_tex.texture) m_host.FreeTexture(m_tex);
  m_tex = TextureParams{};
}

HRESULT RenderFrames(VideoHostGL& glHost, IVideoHostGL* effectHost, IGLContext* ctx, IVideoGPUEffect* effect,
                     const FrameParams* in1, const FrameParams* in2, FrameParams* out, RenderInfo* info) {
  if (!ctx || !effect || !in1 || !out || !info) return E_INVALIDARG;
  const int width = in1->width < out->width ? in1->width : out->width;
  const int height = in1->height < out->height ? in1->height : out->height;
  const bool hasSecond = in2 && in2->buffer;

  ScopedTexture first(glHost, ctx), second(glHost, ctx), output(glHost, ctx), scratch(glHost, ctx);
  if (!first.Upload(*in1, width, height)) return E_FAIL;
  if (hasSecond && !second.Upload(*in2, in2->width, in2->height)) return E_FAIL;
  if (!output.Create(width, height, static_cast<PixelFormat>(out->format), out->flipped, out->premultAlpha)) {
    return E_FAIL;
  }

  // The scratch texture is made only when an alpha fix draws into it.
  const uint32_t capsBefore = effect->GetCaps();
  if (VideoHostGL::InputNeedsAlphaFix(first.Get(), second.Get(), hasSecond, capsBefore) &&
      scratch.Create(width, height, static_cast<PixelFormat>(in1->format))) {
    glHost.FixAlphaPremultiplyForInput(ctx, first.Get(), second.Get(), scratch.Get(), hasSecond, capsBefore);
  }
  const bool rendered = effect->RenderOnGPU(1, effectHost ? effectHost : &glHost, ctx, first.Get(), second.Get(),
                                            output.Get(), info);
  if (!rendered) return E_FAIL;

  const uint32_t capsAfter = effect->GetCaps();
  TextureParams* result = output.Get();
  if (VideoHostGL::OutputNeedsAlphaFix(*result, capsAfter, out->premultAlpha) &&
      scratch.Create(width, height, static_cast<PixelFormat>(out->format))) {
    result = glHost.FixAlphaPremultiplyForOutput(ctx, output.Get(), scratch.Get(), capsAfter, out->premultAlpha);
  }
  return ScopedTexture::Download(glHost, ctx, *result, *out, width, height) ? S_OK : E_FAIL;
}

}  // namespace GPURender
