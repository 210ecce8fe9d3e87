// VideoHostGL: the GL half of every GPU host (IVideoHostGL / IVideoHostGL2).
//
// It forwards an effect's requests for textures, buffers, query objects,
// shaders and render targets to the plug-in manager's GL resource manager,
// opens and closes GL sessions around a render, brings alpha premultiplication
// of textures into the form an effect declares, offers the shader-based
// conversions hosts need, and keeps a GPU log that effects can read.
//
// Reference counting, QueryInterface and the IVideoHost slots (GetParam ...
// GetHostInfo) belong to the deriving host. The resource manager is not owned:
// it lives as long as the plug-in manager stays loaded. One render thread uses
// a host at a time; nothing here is locked.
#pragma once

#include <map>
#include <string>

#include "Contract/EffectInterfaces.h"
#include "Common/OpenGLHelpers/GPUHelper.h"
#include "Common/QXMemoryBuffer.h"
#include "Contract/ZoetraInterfaces.h"

class VideoHostGL : public IVideoHostGL2, private GLGuard {
 public:
  // A GL session: a reserved pointer (always null) and the context that was
  // current before the session (null in the server, which owns no context).
  struct GLSessionInfo {
    void* reserved = nullptr;
    GLContext previous = nullptr;
  };

  // Bits of the `kind` argument of GetGPULog.
  static constexpr unsigned int kLogPerformance = 0x1;
  static constexpr unsigned int kLogExtensions = 0x2;
  static constexpr unsigned int kLogShaderErrors = 0x4;

  explicit VideoHostGL(IGlobalLogger* logger = nullptr) : m_globalLogger(logger) {}
  ~VideoHostGL() override = default;

  // Set-up: the resource manager every GL request goes to (null: none).
  void SetRManagerGL(IResourceManagerGL* rm);
  IResourceManagerGL* GetRManagerGL() const { return m_rm; }

  // Sessions.
  IGLContext* BeginOpenGL(GLSessionInfo session, bool flush);
  IGLContext* BeginOpenGL(GLSessionInfo flushSession, GLSessionInfo contextSession, bool flush);
  void EndOpenGL(IGLContext*& ctx, GLSessionInfo session, bool flush);

  // External contexts (offered through the manager's external-context face).
  bool StartUsingExternalContext(GLContext& context);
  IGLContext* BeginOpenGLWithExternalContext(GLContext& context);
  bool EndOpenGLWithExternalContext(IGLContext*& ctx);
  bool ContextLock(GLContext context);
  bool ContextUnlock(GLContext context);
  bool FinishUsingExternalContext(GLContext& context);
  // The external-context face with one reference for the caller, or null.
  IResourceManagerGLExternalContext* GetResourceManagerGLExternalContext();

  // IVideoHostGL
  bool CreateTexture(IGLContext* ctx, TextureParams* tex, const char* name, int width, int height,
                     PixelFormat format, void* pixels, int span, bool* ok) override;
  bool CreateBuffer(IGLContext* ctx, IGLBuffer*& buffer, const char* name, int size, unsigned int usage,
                    void* data, bool* ok) override;
  bool CreateQueryObject(IGLContext* ctx, IGLQueryObject*& query, const char* name, bool* ok) override;
  bool CreateShader(IGLContext* ctx, IGLShader*& shader, const char* vertex, const char* fragment,
                    const char* name, int vertexBytes, int fragmentBytes, int thirdBytes, int vertexLength,
                    int fragmentLength, int thirdLength, long long vertexKey, long long fragmentKey,
                    long long thirdKey) override;
  void FreeBuffer(IGLBuffer* buffer) override;
  void FreeTexture(TextureParams& tex) override;
  void FreeQueryObject(IGLQueryObject* query) override;
  void FreeShader(IGLShader* shader) override;
  bool SetRenderTarget(IGLContext* ctx, const TextureParams* tex, unsigned long samples, bool first,
                       bool second) override;
  bool DumpMultisampledRT(IGLContext* ctx, const TextureParams* tex) override;
  bool DumpTexture(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                   void* pixels) override;
  bool GetEffectCaps(IVideoEffect* effect, GPUCaps& caps) override;
  IGlobalLogger* GetGlobalLogger() override { return m_globalLogger; }
  bool StartGPULogs() override;
  bool StopGPULogs() override;
  unsigned int GetGPULog(unsigned int kind, char* text, unsigned int size) override;
  bool ClearGPULog(unsigned int kind) override;
  bool DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                           void* plane0, void* plane1, void* plane2, void* plane3) override;

  // Whether `effect` renders through OpenGL. Its GPU face (or null) is handed
  // to the caller in `*gpu` with one reference in every case; `option` receives
  // whether the low byte of the effect's option word is set.
  bool IsSupportedGL(IVideoEffect* effect, IVideoGPUEffect** gpu, bool* option);

  // Alpha fixes around an effect with capability bits `caps`.
  void FixAlphaPremultiplyForInput(IGLContext* ctx, TextureParams* in1, TextureParams* in2, TextureParams* tmp,
                                   bool hasSecond, uint32_t caps);
  // The texture that holds the result: `out` or `tmp`.
  TextureParams* FixAlphaPremultiplyForOutput(IGLContext* ctx, TextureParams* out, TextureParams* tmp,
                                              uint32_t caps, bool wantPremult);
  // Whether the fixes above would draw anything (and so need their `tmp`):
  // an input texture that is marked premultiplied for an effect that needs
  // straight input; an output whose marking differs from the one wanted.
  static bool InputNeedsAlphaFix(const TextureParams* in1, const TextureParams* in2, bool hasSecond, uint32_t caps);
  static bool OutputNeedsAlphaFix(const TextureParams& out, uint32_t caps, bool wantPremult);

  // GPU operations: each draws `src` into `dst` through one built-in shader.
  bool AlphaPremulGPU(IGLContext* ctx, const TextureParams& src, TextureParams& dst);
  bool AlphaUnpremulGPU(IGLContext* ctx, const TextureParams& src, TextureParams& dst);
  bool AlphaPremulGPUAndSqr(IGLContext* ctx, const TextureParams& src, TextureParams& dst);
  bool CopyGPUAndSqrt(IGLContext* ctx, const TextureParams& src, TextureParams& dst);
  bool AppleR4FLToARGB32(IGLContext* ctx, const TextureParams& src, TextureParams& dst);
  bool ARGB32ToAppleR4FL(IGLContext* ctx, const TextureParams& src, TextureParams& dst, bool premultiply);
  // Copies the part `srcRect` of `src` (whole when null) onto the part
  // `dstRect` of `dst` (whole when null), converting channel order.
  bool CopyGPU(IGLContext* ctx, const TextureParams& src, TextureParams& dst,
               const TextureCoords::TextureRect* srcRect = nullptr,
               const TextureCoords::TextureRect* dstRect = nullptr);
  bool ClearCurrentRT(IGLContext* ctx, float r, float g, float b, float a);

  // Number of entries in the shader error log.
  size_t ShaderErrorCount() const { return m_shaderErrors.size(); }

 protected:
  IGlobalLogger* m_globalLogger;

 private:
  // Operation uniforms set between Bind and drawing.
  struct DrawOptions {
    int swapChannelsSrc = -1;  // < 0: not set
    int premultiply = -1;      // "bPremultiply"; < 0: not set
    TextureCoords::TextureRect* texCoordRect = nullptr;
  };

  // Makes a resource-manager context for the current context current; null when
  // none. ReleaseTemporaryContext puts the previous context back.
  IGLContext* AcquireTemporaryContext(GLContext* previous);
  void ReleaseTemporaryContext(IGLContext* ctx, GLContext previous);

  bool Draw(IGLContext* ctx, const GPUHelper::ShaderStruct& fragment, const TextureParams& src,
            TextureParams& dst, const DrawOptions& options);
  bool RunPremulOperation(IGLContext* ctx, const GPUHelper::ShaderStruct& fragment, const TextureParams& src,
                          TextureParams& dst, bool premultiply);
  void RememberShaderError(const char* vertex, int vertexBytes, const char* fragment, int fragmentBytes,
                           const char* error);
  std::string ExtensionsLog();
  std::string ShaderErrorsLog() const;

  bool m_logging = true;
  std::map<QXMemoryBuffer, std::string> m_shaderErrors;
  IResourceManagerGL* m_rm = nullptr;
  IResourceManagerGLCreateTextureEx* m_rmCreateTextureEx = nullptr;
};
