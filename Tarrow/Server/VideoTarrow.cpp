#include "Tarrow/Server/VideoTarrow.h"

VideoTarrow::VideoTarrow(IVideoHostGL* service) : m_service(service) {
  IVideoHostGL2* self = this;
  AnswerInterface(IID_IUnknown, self);
  AnswerInterface(IID_VideoHost, self);
  AnswerInterface(IID_VideoHostGL, self);
  AnswerInterface(IID_VideoHostGL2, self);
}

bool VideoTarrow::GetParam(unsigned int index, EffectParam* value, ParamType /*type*/) {
  if (!value || index >= m_params.size()) return false;
  *value = m_params[index];
  return true;
}

bool VideoTarrow::SetParam(unsigned int index, EffectParam* value, bool /*flag*/) {
  if (!value) return false;
  if (index >= m_params.size()) m_params.resize(static_cast<size_t>(index) + 1, EffectParam{});
  m_params[index] = *value;
  return true;
}

void* VideoTarrow::GetFrame(RenderInfo* when, FrameParams* frame) { return m_service->GetFrame(when, frame); }

bool VideoTarrow::ReleaseFrame(void* handle, FrameParams* frame) { return m_service->ReleaseFrame(handle, frame); }

void VideoTarrow::OnCustomUIEvent(UICallbackParams* event) { m_service->OnCustomUIEvent(event); }

HostInfo VideoTarrow::GetHostInfo() { return m_service->GetHostInfo(); }

bool VideoTarrow::CreateTexture(IGLContext* ctx, TextureParams* tex, const char* name, int width, int height,
                                PixelFormat format, void* pixels, int span, bool* ok) {
  return m_service->CreateTexture(ctx, tex, name, width, height, format, pixels, span, ok);
}

bool VideoTarrow::CreateBuffer(IGLContext* ctx, IGLBuffer*& buffer, const char* name, int size,
                               unsigned int usage, void* data, bool* ok) {
  return m_service->CreateBuffer(ctx, buffer, name, size, usage, data, ok);
}

bool VideoTarrow::CreateQueryObject(IGLContext* ctx, IGLQueryObject*& query, const char* name, bool* ok) {
  return m_service->CreateQueryObject(ctx, query, name, ok);
}

bool VideoTarrow::CreateShader(IGLContext* ctx, IGLShader*& shader, const char* vertex, const char* fragment,
                               const char* name, int vertexBytes, int fragmentBytes, int thirdBytes,
                               int vertexLength, int fragmentLength, int thirdLength, long long vertexKey,
                               long long fragmentKey, long long thirdKey) {
  return m_service->CreateShader(ctx, shader, vertex, fragment, name, vertexBytes, fragmentBytes, thirdBytes,
                                 vertexLength, fragmentLength, thirdLength, vertexKey, fragmentKey, thirdKey);
}

void VideoTarrow::FreeBuffer(IGLBuffer* buffer) { m_service->FreeBuffer(buffer); }

void VideoTarrow::FreeTexture(TextureParams& tex) { m_service->FreeTexture(tex); }

void VideoTarrow::FreeQueryObject(IGLQueryObject* query) { m_service->FreeQueryObject(query); }

void VideoTarrow::FreeShader(IGLShader* shader) { m_service->FreeShader(shader); }

bool VideoTarrow::SetRenderTarget(IGLContext* ctx, const TextureParams* tex, unsigned long samples, bool first,
                                  bool second) {
  return m_service->SetRenderTarget(ctx, tex, samples, first, second);
}

bool VideoTarrow::DumpMultisampledRT(IGLContext* ctx, const TextureParams* tex) {
  return m_service->DumpMultisampledRT(ctx, tex);
}

bool VideoTarrow::DumpTexture(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                              void* pixels) {
  return m_service->DumpTexture(ctx, tex, width, height, span, pixels);
}

bool VideoTarrow::GetEffectCaps(IVideoEffect* effect, GPUCaps& caps) { return m_service->GetEffectCaps(effect, caps); }

IGlobalLogger* VideoTarrow::GetGlobalLogger() { return m_service->GetGlobalLogger(); }

bool VideoTarrow::StartGPULogs() { return m_service->StartGPULogs(); }

bool VideoTarrow::StopGPULogs() { return m_service->StopGPULogs(); }

unsigned int VideoTarrow::GetGPULog(unsigned int kind, char* text, unsigned int size) {
  return m_service->GetGPULog(kind, text, size);
}

bool VideoTarrow::ClearGPULog(unsigned int kind) { return m_service->ClearGPULog(kind); }

bool VideoTarrow::DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                                      void* plane0, void* plane1, void* plane2, void* plane3) {
  return m_service->DumpTextureToPlanes(ctx, tex, width, height, span, plane0, plane1, plane2, plane3);
}
