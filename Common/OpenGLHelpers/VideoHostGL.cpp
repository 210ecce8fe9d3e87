#include "Common/OpenGLHelpers/VideoHostGL.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Common/ComSupport.h"
#include "Common/OpenGLHelpers/BuiltInShaders.h"
#include "Platform/GLContext.h"

namespace {

// Extensions reported by the GPU log, in this order.
constexpr const char* kLoggedExtensions[] = {
    "GL_ARB_color_buffer_float",   "GL_ARB_shader_objects",          "GL_EXT_framebuffer_object",
    "GL_ARB_multitexture",         "GL_ARB_texture_non_power_of_two", "GL_ARB_texture_float",
    "GL_ARB_occlusion_query",      "GL_ARB_pixel_buffer_object",     "GL_ARB_vertex_buffer_object",
    "GL_ARB_vertex_program",
};

// Bytes of each text that open a shader error-log key.
constexpr size_t kKeyHeadBytes = 10;
// Error-text buffer handed to the compiler when logging is on.
constexpr int kErrorTextSize = 1024;

// Whether `name` is one of the blank-separated words of `extensions`.
bool HasExtension(const char* extensions, const char* name) {
  const size_t length = std::strlen(name);
  for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool startsWord = p == extensions || p[-1] == ' ';
    const bool endsWord = p[length] == ' ' || p[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

int SwapFlag(uint32_t format) { return IsAlphaFirstFormat(format) ? 1 : 0; }

// Pixel rectangle of the normalised `rect` of a texture's full size.
void SetRegionFromRect(TextureParams& tex, const TextureCoords::TextureRect& rect) {
  tex.roiX = static_cast<int32_t>(std::lround(tex.width * static_cast<double>(rect.left)));
  tex.roiY = static_cast<int32_t>(std::lround(tex.height * static_cast<double>(rect.top)));
  tex.roiWidth = static_cast<int32_t>(std::lround(tex.width * static_cast<double>(rect.right - rect.left)));
  tex.roiHeight = static_cast<int32_t>(std::lround(tex.height * static_cast<double>(rect.bottom - rect.top)));
}

// One shader pass of a host: compiles `fragment` over the default vertex
// shader, sets the GL states and matrices every pass starts from and runs
// `pass` (which binds the program and draws). Afterwards the context has no
// shader and no render target, and the program is freed. False when the
// shader cannot be made, the pass fails or the render target cannot be reset.
template <typename Pass>
bool RunShaderPass(IVideoHostGL& host, IGLContext* ctx, const GPUHelper::ShaderStruct& fragment, Pass&& pass) {
  if (!ctx) return false;
  GPUHelper helper;
  helper.SetParams(&host, ctx);
  GLShaderProgram program(true);
  if (!helper.CreateShader(BuiltInShaders::ssVertexDefault, fragment, program)) return false;
  helper.SetGLStates();
  helper.ConfigProjectionMatrix(10, 10);
  helper.ConfigModelViewMatrix();
  const bool ok = pass(helper, program);
  ctx->UseShader(nullptr);
  helper.SetCurrentProgram(nullptr);
  const bool reset = host.SetRenderTarget(ctx, nullptr, 0, false, false);
  helper.FreeShader(program);
  return ok && reset;
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up and sessions

void VideoHostGL::SetRManagerGL(IResourceManagerGL* rm) {
  m_rm = rm;
  m_rmCreateTextureEx = nullptr;
  if (!rm) return;
  void* face = nullptr;
  if (rm->QueryInterface(IID_ResourceManagerGLCreateTextureEx, &face) == S_OK && face) {
    // The face lives as long as the manager: keep the pointer, not the reference.
    m_rmCreateTextureEx = static_cast<IResourceManagerGLCreateTextureEx*>(face);
    m_rmCreateTextureEx->Release();
  }
}

IGLContext* VideoHostGL::BeginOpenGL(GLSessionInfo session, bool flush) { return BeginOpenGL(session, session, flush); }

IGLContext* VideoHostGL::BeginOpenGL(GLSessionInfo flushSession, GLSessionInfo contextSession, bool flush) {
  if (!m_rm) return nullptr;
  if (flush && flushSession.previous) glFinish();
  IGLContext* ctx = m_rm->GetContext(contextSession.previous);
  if (!ctx) return nullptr;
  if (!ctx->MakeCurrent()) {
    m_rm->ReleaseContext(ctx);
    return nullptr;
  }
  return ctx;
}

void VideoHostGL::EndOpenGL(IGLContext*& ctx, GLSessionInfo session, bool flush) {
  if (!m_rm || !ctx) return;
  if (flush) glFinish();
  m_rm->ReleaseContext(ctx);
  ctx = nullptr;
  Platform::SetCurrentGLContext(session.previous);
}

IGLContext* VideoHostGL::AcquireTemporaryContext(GLContext* previous) {
  *previous = Platform::GetCurrentGLContext();
  if (!m_rm) return nullptr;
  IGLContext* ctx = m_rm->GetContext(*previous);
  if (ctx && !ctx->MakeCurrent()) {
    m_rm->ReleaseContext(ctx);
    ctx = nullptr;
  }
  return ctx;
}

void VideoHostGL::ReleaseTemporaryContext(IGLContext* ctx, GLContext previous) {
  if (!ctx) return;
  m_rm->ReleaseContext(ctx);
  Platform::SetCurrentGLContext(previous);
}

// ---------------------------------------------------------------------------
// External contexts

IResourceManagerGLExternalContext* VideoHostGL::GetResourceManagerGLExternalContext() {
  if (!m_rm) return nullptr;
  void* face = nullptr;
  if (m_rm->QueryInterface(IID_ResourceManagerGLExternalContext, &face) != S_OK || !face) return nullptr;
  auto* external = static_cast<IResourceManagerGLExternalContext*>(face);
  external->Release();  // like every face of the manager, it lives as long as the manager
  return external;
}

bool VideoHostGL::StartUsingExternalContext(GLContext& context) {
  IResourceManagerGLExternalContext* external = GetResourceManagerGLExternalContext();
  return external && external->StartUsingExternalContext(context);
}

IGLContext* VideoHostGL::BeginOpenGLWithExternalContext(GLContext& context) {
  IResourceManagerGLExternalContext* external = GetResourceManagerGLExternalContext();
  return external ? external->BeginOpenGLWithExternalContext(context) : nullptr;
}

bool VideoHostGL::EndOpenGLWithExternalContext(IGLContext*& ctx) {
  IResourceManagerGLExternalContext* external = GetResourceManagerGLExternalContext();
  if (!external) return false;
  external->EndOpenGLWithExternalContext(ctx);
  ctx = nullptr;
  return true;
}

bool VideoHostGL::ContextLock(GLContext context) {
  IResourceManagerGLExternalContext* external = GetResourceManagerGLExternalContext();
  if (!external) return false;
  external->ContextLock(context);
  return true;
}

bool VideoHostGL::ContextUnlock(GLContext context) {
  IResourceManagerGLExternalContext* external = GetResourceManagerGLExternalContext();
  if (!external) return false;
  external->ContextUnlock(context);
  return true;
}

bool VideoHostGL::FinishUsingExternalContext(GLContext& context) {
  IResourceManagerGLExternalContext* external = GetResourceManagerGLExternalContext();
  if (!external) return false;
  external->ContextLock(context);
  const bool ok = external->FinishUsingExternalContext(context);
  external->ContextUnlock(context);
  return ok;
}

// ---------------------------------------------------------------------------
// Forwarded resource requests

bool VideoHostGL::CreateTexture(IGLContext* ctx, TextureParams* tex, const char* name, int width, int height,
                                PixelFormat format, void* pixels, int span, bool* ok) {
  if (!m_rm || !tex) return false;
  const TextureParams created = m_rm->CreateTexture(ctx, name, width, height, format, pixels, span, 0, ok);
  std::memcpy(tex, &created, sizeof(TextureParams));
  return tex->texture != nullptr;
}

bool VideoHostGL::CreateBuffer(IGLContext* ctx, IGLBuffer*& buffer, const char* name, int size, unsigned int usage,
                               void* data, bool* ok) {
  if (!m_rm) return false;
  buffer = m_rm->CreateBuffer(ctx, name, size, usage, data, ok);
  return buffer && buffer->IsValid();
}

bool VideoHostGL::CreateQueryObject(IGLContext* ctx, IGLQueryObject*& query, const char* name, bool* ok) {
  if (!m_rm) return false;
  query = m_rm->CreateQueryObject(ctx, name, ok);
  return query && query->IsValid();
}

bool VideoHostGL::CreateShader(IGLContext* ctx, IGLShader*& shader, const char* vertex, const char* fragment,
                               const char* name, int vertexBytes, int fragmentBytes, int thirdBytes,
                               int vertexLength, int fragmentLength, int thirdLength, long long vertexKey,
                               long long fragmentKey, long long thirdKey) {
  if (!m_rm) return false;
  char error[kErrorTextSize] = {};
  shader = m_rm->CreateShader(ctx, vertex, fragment, name, vertexBytes, fragmentBytes, thirdBytes, vertexLength,
                              fragmentLength, thirdLength, vertexKey, fragmentKey, thirdKey,
                              m_logging ? error : nullptr, m_logging ? kErrorTextSize - 1 : -1);
  const bool ok = shader && shader->IsValid();
  if (!ok && m_logging) {
    error[kErrorTextSize - 1] = '\0';
    RememberShaderError(vertex, vertexBytes, fragment, fragmentBytes, error);
  }
  return ok;
}

void VideoHostGL::RememberShaderError(const char* vertex, int vertexBytes, const char* fragment,
                                      int fragmentBytes, const char* error) {
  const size_t vBytes = vertex && vertexBytes > 0 ? static_cast<size_t>(vertexBytes) : 0;
  const size_t fBytes = fragment && fragmentBytes > 0 ? static_cast<size_t>(fragmentBytes) : 0;
  std::string key(2 * kKeyHeadBytes, '\0');
  if (vBytes) std::memcpy(&key[0], vertex, std::min(vBytes, kKeyHeadBytes));
  if (fBytes) std::memcpy(&key[kKeyHeadBytes], fragment, std::min(fBytes, kKeyHeadBytes));
  if (vBytes) key.append(vertex, vBytes);
  if (fBytes) key.append(fragment, fBytes);
  QXMemoryBuffer buffer;
  buffer.init(key.data(), key.size());
  m_shaderErrors[buffer] = error;
}

void VideoHostGL::FreeBuffer(IGLBuffer* buffer) {
  if (m_rm) m_rm->FreeBuffer(buffer);
}
void VideoHostGL::FreeTexture(TextureParams& tex) {
  if (m_rm) m_rm->FreeTexture(tex);
}
void VideoHostGL::FreeQueryObject(IGLQueryObject* query) {
  if (m_rm) m_rm->FreeQueryObject(query);
}
void VideoHostGL::FreeShader(IGLShader* shader) {
  if (m_rm) m_rm->FreeShader(shader);
}

bool VideoHostGL::SetRenderTarget(IGLContext* ctx, const TextureParams* tex, unsigned long samples, bool first,
                                  bool second) {
  if (!m_rm) return false;
  if (!m_rm->SetRenderTarget(ctx, tex, samples, first, second)) return false;
  if (tex) glViewport(tex->roiX, tex->roiY, tex->roiWidth, tex->roiHeight);
  return true;
}

bool VideoHostGL::DumpMultisampledRT(IGLContext* ctx, const TextureParams* tex) {
  return m_rm && tex && m_rm->DumpMultisampledRT(ctx, tex);
}

bool VideoHostGL::DumpTexture(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                              void* pixels) {
  return m_rm && m_rm->DumpTexture(ctx, tex, width, height, span, pixels);
}

bool VideoHostGL::DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                                      void* plane0, void* plane1, void* plane2, void* plane3) {
  if (!m_rm) return false;
  ComSmartPtr<IResourceManagerGL3> rm3;
  if (m_rm->QueryInterface(IID_ResourceManagerGL3, reinterpret_cast<void**>(rm3.Receive())) != S_OK || !rm3) {
    return false;
  }
  return rm3->DumpTextureToPlanes(ctx, tex, width, height, span, plane0, plane1, plane2, plane3);
}

// ---------------------------------------------------------------------------
// Effect capabilities

bool VideoHostGL::GetEffectCaps(IVideoEffect* effect, GPUCaps& caps) {
  if (!effect) return false;
  ComSmartPtr<IVideoGPUEffect> gpu;
  if (effect->QueryInterface(IID_VideoGPUEffect, reinterpret_cast<void**>(gpu.Receive())) != S_OK || !gpu) {
    return false;
  }
  GLContext previous = nullptr;
  IGLContext* ctx = AcquireTemporaryContext(&previous);
  if (!ctx) return false;
  const bool answer = gpu->GetGPUCaps(this, ctx, &caps, sizeof(GPUCaps));
  ReleaseTemporaryContext(ctx, previous);
  return answer;
}

bool VideoHostGL::IsSupportedGL(IVideoEffect* effect, IVideoGPUEffect** gpu, bool* option) {
  void* face = nullptr;
  if (!effect || effect->QueryInterface(IID_VideoGPUEffect, &face) != S_OK || !face) {
    if (gpu) *gpu = static_cast<IVideoGPUEffect*>(face);
    return false;
  }
  auto* gpuEffect = static_cast<IVideoGPUEffect*>(face);
  GLContext previous = nullptr;
  IGLContext* ctx = AcquireTemporaryContext(&previous);
  GPUCaps caps{};
  bool supported = false;
  if (gpuEffect->GetGPUCaps(this, ctx, &caps, sizeof(GPUCaps))) {
    supported = (caps.flags & kGPUCapsCanRenderGL) != 0;
    if (option) *option = (caps.option & 0xFF) != 0;
  }
  ReleaseTemporaryContext(ctx, previous);
  if (gpu) {
    *gpu = gpuEffect;
  } else {
    gpuEffect->Release();  // nobody to hand the face to
  }
  return supported;
}

// ---------------------------------------------------------------------------
// Alpha fixes

namespace {

bool NeedsStraightInput(uint32_t caps) {
  return (caps & kEffectCapAlpha) != 0 && (caps & kEffectCapPremultInput) == 0;
}

bool IsPremultipliedTexture(const TextureParams* tex) { return tex && tex->texture && tex->premultAlpha; }

}  // namespace

bool VideoHostGL::InputNeedsAlphaFix(const TextureParams* in1, const TextureParams* in2, bool hasSecond,
                                     uint32_t caps) {
  return NeedsStraightInput(caps) && (IsPremultipliedTexture(in1) || (hasSecond && IsPremultipliedTexture(in2)));
}

bool VideoHostGL::OutputNeedsAlphaFix(const TextureParams& out, uint32_t caps, bool wantPremult) {
  const bool truthful = (caps & kEffectCapPremultOutput) != 0;
  return truthful ? out.premultAlpha != wantPremult : wantPremult;
}

void VideoHostGL::FixAlphaPremultiplyForInput(IGLContext* ctx, TextureParams* in1, TextureParams* in2,
                                              TextureParams* tmp, bool hasSecond, uint32_t caps) {
  if (!NeedsStraightInput(caps) || !tmp) return;
  TextureParams* inputs[] = {in1, hasSecond ? in2 : nullptr};
  for (TextureParams* tex : inputs) {
    if (!IsPremultipliedTexture(tex)) continue;
    // The input is only replaced once its straight copy exists.
    if (!AlphaUnpremulGPU(ctx, *tex, *tmp) || !CopyGPU(ctx, *tmp, *tex)) continue;
    tex->premultAlpha = tmp->premultAlpha;
    tmp->premultAlpha = false;
  }
}

TextureParams* VideoHostGL::FixAlphaPremultiplyForOutput(IGLContext* ctx, TextureParams* out, TextureParams* tmp,
                                                         uint32_t caps, bool wantPremult) {
  if (!out || !tmp || !OutputNeedsAlphaFix(*out, caps, wantPremult)) return out;
  // Only an output marked premultiplied by a truthful effect is turned straight.
  const bool truthful = (caps & kEffectCapPremultOutput) != 0;
  const bool ok = truthful && !wantPremult ? AlphaUnpremulGPU(ctx, *out, *tmp) : AlphaPremulGPU(ctx, *out, *tmp);
  // A failed conversion leaves the picture where it was rather than an unfilled texture.
  return ok ? tmp : out;
}

// ---------------------------------------------------------------------------
// GPU operations

bool VideoHostGL::Draw(IGLContext* ctx, const GPUHelper::ShaderStruct& fragment, const TextureParams& src,
                       TextureParams& dst, const DrawOptions& options) {
  return RunShaderPass(*this, ctx, fragment, [&](GPUHelper& helper, GLShaderProgram& program) {
    if (!helper.SetRenderTarget(&dst, false, false, false) ||
        !program.Bind(helper.RenderTargetWidth(), helper.RenderTargetHeight())) {
      return false;
    }
    helper.SetCurrentProgram(&program);
    if (options.swapChannelsSrc >= 0) program.SetInt1("SwapChannelsSrc", options.swapChannelsSrc);
    if (options.premultiply >= 0) program.SetInt1("bPremultiply", options.premultiply);
    float texCoords[4][2];
    if (const TextureCoords::TextureRect* r = options.texCoordRect) {
      const float corners[4][2] = {{r->left, r->top}, {r->left, r->bottom}, {r->right, r->top}, {r->right, r->bottom}};
      std::memcpy(texCoords, corners, sizeof texCoords);
    }
    return helper.BuildQuad(src, false, nullptr, options.texCoordRect ? &texCoords : nullptr);
  });
}

bool VideoHostGL::RunPremulOperation(IGLContext* ctx, const GPUHelper::ShaderStruct& fragment,
                                     const TextureParams& src, TextureParams& dst, bool premultiply) {
  return RunShaderPass(*this, ctx, fragment, [&](GPUHelper& helper, GLShaderProgram& program) {
    return premultiply ? helper.AlphaPremul(src, dst, program) : helper.AlphaUnpremul(src, dst, program);
  });
}

bool VideoHostGL::AlphaPremulGPU(IGLContext* ctx, const TextureParams& src, TextureParams& dst) {
  return RunPremulOperation(ctx, BuiltInShaders::ssCopyShaderAlphaPremul, src, dst, true);
}

bool VideoHostGL::AlphaUnpremulGPU(IGLContext* ctx, const TextureParams& src, TextureParams& dst) {
  return RunPremulOperation(ctx, BuiltInShaders::ssCopyShaderAlphaUnpremul, src, dst, false);
}

bool VideoHostGL::AlphaPremulGPUAndSqr(IGLContext* ctx, const TextureParams& src, TextureParams& dst) {
  return Draw(ctx, BuiltInShaders::ssCopyShaderAlphaPremulAndSqr, src, dst, {});
}

bool VideoHostGL::CopyGPUAndSqrt(IGLContext* ctx, const TextureParams& src, TextureParams& dst) {
  DrawOptions options;
  options.swapChannelsSrc = 0;
  return Draw(ctx, BuiltInShaders::ssCopyShaderFromInputAndSqrt, src, dst, options);
}

bool VideoHostGL::AppleR4FLToARGB32(IGLContext* ctx, const TextureParams& src, TextureParams& dst) {
  DrawOptions options;
  options.swapChannelsSrc = 0;
  return Draw(ctx, BuiltInShaders::ssFragmentDataAppleR4FLToARGB, src, dst, options);
}

bool VideoHostGL::ARGB32ToAppleR4FL(IGLContext* ctx, const TextureParams& src, TextureParams& dst,
                                    bool premultiply) {
  DrawOptions options;
  options.swapChannelsSrc = 0;
  options.premultiply = premultiply ? 1 : 0;
  return Draw(ctx, BuiltInShaders::ssFragmentDataARGBToAppleR4FL, src, dst, options);
}

bool VideoHostGL::CopyGPU(IGLContext* ctx, const TextureParams& src, TextureParams& dst,
                          const TextureCoords::TextureRect* srcRect, const TextureCoords::TextureRect* dstRect) {
  if (!ctx) return false;
  DrawOptions options;
  // Swapping is its own inverse: the order changes exactly when source and
  // destination keep alpha in different places.
  options.swapChannelsSrc = SwapFlag(src.format) != SwapFlag(dst.format) ? 1 : 0;
  TextureCoords::TextureRect part;
  if (srcRect) {
    part = *srcRect;
    options.texCoordRect = &part;
  }
  if (!dstRect) return Draw(ctx, BuiltInShaders::ssCopyShaderFromInput, src, dst, options);
  const TextureParams saved = dst;
  SetRegionFromRect(dst, *dstRect);
  const bool ok = Draw(ctx, BuiltInShaders::ssCopyShaderFromInput, src, dst, options);
  dst.roiX = saved.roiX;
  dst.roiY = saved.roiY;
  dst.roiWidth = saved.roiWidth;
  dst.roiHeight = saved.roiHeight;
  return ok;
}

bool VideoHostGL::ClearCurrentRT(IGLContext* ctx, float r, float g, float b, float a) {
  if (!ctx) return false;
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

// ---------------------------------------------------------------------------
// GPU log

bool VideoHostGL::StartGPULogs() {
  m_logging = true;
  return true;
}

bool VideoHostGL::StopGPULogs() {
  m_logging = false;
  return true;
}

bool VideoHostGL::ClearGPULog(unsigned int) {
  m_shaderErrors.clear();
  return true;
}

std::string VideoHostGL::ExtensionsLog() {
  std::string log = "OpenGL extensions:\n";
  // Read in the manager's own context; the caller's context (an effect may ask
  // in the middle of its render) is current again afterwards.
  const GLContext previous = Platform::GetCurrentGLContext();
  IGLContext* ctx = m_rm ? m_rm->GetContext(nullptr) : nullptr;
  const bool current = ctx ? ctx->MakeCurrent() : previous != nullptr;
  const char* extensions = current ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
  if (extensions) {
    for (const char* name : kLoggedExtensions) {
      log += name;
      log += HasExtension(extensions, name) ? " : OK\n" : " : FAILED\n";
    }
  }
  if (ctx) {
    m_rm->ReleaseContext(ctx);
    Platform::SetCurrentGLContext(previous);
  }
  return log;
}

std::string VideoHostGL::ShaderErrorsLog() const {
  std::string log = "GL Shader errors: ";
  if (!m_logging) return log + "NOT AVALIABLE\n";
  if (m_shaderErrors.empty()) return log + "ABSENT\n";
  log += std::to_string(m_shaderErrors.size()) + "\n";
  size_t n = 0;
  for (const auto& [key, error] : m_shaderErrors) {
    log += "Error #" + std::to_string(++n) + ":\n";
    log += "In shader \"" + key.ShowContent(20) + "\"\n";
    log += error + "\n";
  }
  return log;
}

unsigned int VideoHostGL::GetGPULog(unsigned int kind, char* text, unsigned int size) {
  std::string log;
  // kLogPerformance: no host of this system records performance figures.
  if (kind & kLogExtensions) log += ExtensionsLog();
  if (kind & kLogShaderErrors) log += ShaderErrorsLog();
  if (text && size) std::memcpy(text, log.c_str(), std::min<size_t>(size, log.size() + 1));
  return static_cast<unsigned int>(log.size());
}
