// GPURender: the flow every GPU host runs around an effect's RenderOnGPU,
// written once over VideoHostGL.
//
//   VideoHostGL& gl = ...;                       // a host with its resource manager set
//   GPURender::Session session(gl);              // BeginOpenGL ... EndOpenGL
//   HRESULT hr = GPURender::RenderFrames(gl, effectHost, session.Context(), gpuEffect,
//                                        &in1, &in2, &out, &info);
//
// RenderFrames uploads the input frames as textures, fixes their alpha for the
// effect, runs the effect's GPU render into an output texture, fixes the
// output's alpha to what the output frame is marked, and reads the result
// into the output frame. Every texture it makes is freed before it returns.
#pragma once

#include "Contract/EffectInterfaces.h"
#include "Common/OpenGLHelpers/VideoHostGL.h"

namespace GPURender {

// A GL session on a host for the life of the object (BeginOpenGL / EndOpenGL,
// flushing at both ends). Context() is null when no context could be had.
class Session {
 public:
  explicit Session(VideoHostGL& host, VideoHostGL::GLSessionInfo info = {}, bool flush = true);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  IGLContext* Context() const { return m_ctx; }

 private:
  VideoHostGL& m_host;
  VideoHostGL::GLSessionInfo m_info;
  bool m_flush;
  IGLContext* m_ctx = nullptr;
};

// A texture made through a GL host and freed through it when the object goes.
class ScopedTexture {
 public:
  ScopedTexture(IVideoHostGL& host, IGLContext* ctx) : m_host(host), m_ctx(ctx) {}
  ~ScopedTexture() { Free(); }
  ScopedTexture(const ScopedTexture&) = delete;
  ScopedTexture& operator=(const ScopedTexture&) = delete;

  // A texture of `width` x `height` holding the top-left part of `frame`
  // (pixels, format, flipped and premultiplied flags). False when the frame has
  // no pixels, the size does not fit in the frame, or the texture cannot be made.
  bool Upload(const FrameParams& frame, int width, int height);
  // An empty texture of `width` x `height` in `format`.
  bool Create(int width, int height, PixelFormat format, bool flipped = false, bool premultAlpha = false);
  // Reads `width` x `height` pixels of `tex` into `frame` (its buffer and span).
  static bool Download(IVideoHostGL& host, IGLContext* ctx, const TextureParams& tex, FrameParams& frame,
                       int width, int height);
  void Free();

  TextureParams& Params() { return m_tex; }
  TextureParams* Get() { return m_tex.texture ? &m_tex : nullptr; }

 private:
  IVideoHostGL& m_host;
  IGLContext* m_ctx;
  TextureParams m_tex{};
};

// Renders `effect` on the GPU from the frames `in1` (and `in2`, which may be
// null or hold no pixels) into `out`, over the smaller of the sizes of `in1`
// and `out`. `glHost` makes the textures; `effectHost` is the host handed to
// the effect (often the same object). S_OK when the effect rendered and the
// result was read back; E_INVALIDARG for missing arguments; E_FAIL otherwise.
HRESULT RenderFrames(VideoHostGL& glHost, IVideoHostGL* effectHost, IGLContext* ctx, IVideoGPUEffect* effect,
                     const FrameParams* in1, const FrameParams* in2, FrameParams* out, RenderInfo* info);

}  // namespace GPURender
