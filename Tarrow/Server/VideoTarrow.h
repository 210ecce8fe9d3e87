// VideoTarrow: the host an effect sees while it renders in the server.
//
// The render service makes one for every render, right after it has created
// the effect, and releases it when the render is over. It keeps the parameter
// values of that one render; every other operation (frames, host information
// and all the GL services) goes to the render service's host, which outlives
// it and is not owned.
#pragma once

#include <vector>

#include "Common/ComSupport.h"
#include "Contract/EffectInterfaces.h"

class VideoTarrow final : public ComObject<IVideoHostGL2> {
 public:
  // `service` answers everything but the parameters. The creator owns the
  // first reference.
  explicit VideoTarrow(IVideoHostGL* service);

  // The stored value of parameter `index`; false (and `value` untouched)
  // when it was never stored. The requested type is not looked at.
  bool GetParam(unsigned int index, EffectParam* value, ParamType type) override;
  // Stores the value, growing the store with zero entries up to `index`.
  bool SetParam(unsigned int index, EffectParam* value, bool flag) override;

  void* GetFrame(RenderInfo* when, FrameParams* frame) override;
  bool ReleaseFrame(void* handle, FrameParams* frame) override;
  void OnCustomUIEvent(UICallbackParams* event) override;
  HostInfo GetHostInfo() override;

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
  IGlobalLogger* GetGlobalLogger() override;
  bool StartGPULogs() override;
  bool StopGPULogs() override;
  unsigned int GetGPULog(unsigned int kind, char* text, unsigned int size) override;
  bool ClearGPULog(unsigned int kind) override;
  bool DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                           void* plane0, void* plane1, void* plane2, void* plane3) override;

  // Number of stored parameter values.
  size_t ParamCount() const { return m_params.size(); }

 private:
  ~VideoTarrow() override = default;

  IVideoHostGL* m_service;
  std::vector<EffectParam> m_params;
};
