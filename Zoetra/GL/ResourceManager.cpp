#include "Zoetra/GL/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Zoetra/GL/ShaderBuilder.h"

namespace ZoetraGL {
namespace {

void SetOk(bool* ok, bool value) {
  if (ok != nullptr) *ok = value;
}

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Whether the rectangle (x, y, width, height) lies inside a width x height texture.
bool RectFits(int64_t x, int64_t y, int64_t width, int64_t height, Texture& texture) {
  return width > 0 && height > 0 && x >= 0 && y >= 0 && x + width <= texture.GetWidth() &&
         y + height <= texture.GetHeight();
}

bool IsBufferUsage(unsigned int usage) {
  switch (usage) {
    case GL_STREAM_DRAW: case GL_STREAM_READ: case GL_STREAM_COPY:
    case GL_STATIC_DRAW: case GL_STATIC_READ: case GL_STATIC_COPY:
    case GL_DYNAMIC_DRAW: case GL_DYNAMIC_READ: case GL_DYNAMIC_COPY:
      return true;
    default:
      return false;
  }
}

// Copies a message into a caller's buffer of errorSize characters plus terminator.
void WriteErrorText(const std::string& message, char* errorText, int errorSize) {
  if (errorText == nullptr || errorSize < 0) return;
  const size_t length = std::min(message.size(), static_cast<size_t>(errorSize));
  std::memcpy(errorText, message.data(), length);
  errorText[length] = '\0';
}

// Fills level 0 of a texture with zeros, through its framebuffer when it has one.
void ClearTexture(GLuint framebuffer, const PixelLayout& layout, int width, int height) {
  if (framebuffer != 0) {
    FramebufferBindingScope scope;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    return;
  }
  std::vector<unsigned char> zeros(static_cast<size_t>(width) * height * layout.bytesPerPixel);
  // The zeros are this function's own: they cannot be taken away.
  static_cast<void>(FillTexture(layout, width, height, zeros.data(), width * layout.bytesPerPixel));
}

// Whether the current context's driver makes texture views of immutable storage.
bool HasTextureViews() {
  const GLint major = Integer(GL_MAJOR_VERSION);
  if (major > 4 || (major == 4 && Integer(GL_MINOR_VERSION) >= 3)) return true;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions != nullptr && std::strstr(extensions, "GL_ARB_texture_view") != nullptr &&
         std::strstr(extensions, "GL_ARB_texture_storage") != nullptr;
}

// The kind of storage under `texture`.
StorageKind KindOf(Texture& texture) {
  PixelLayout layout{};
  LayoutForFormat(texture.GetFormat(), &layout);
  return {texture.MadeIn(), layout.internalFormat, texture.GetWidth(), texture.GetHeight()};
}

}  // namespace

ResourceManager::ResourceManager() {
  IResourceManagerGLCreateTextureEx* self = this;
  for (const _GUID* iid : {&IID_ResourceManagerGL, &IID_ResourceManagerGL2, &IID_ResourceManagerGL3,
                           &IID_ResourceManagerGLExternalContext, &IID_ResourceManagerGLCreateTextureEx}) {
    AnswerInterface(*iid, self);
  }
}

ResourceManager::~ResourceManager() {
  m_closing = true;
  for (auto& texture : m_textures.TakeAll()) DeleteTexture(texture);
  for (auto& shader : m_shaders.TakeAll()) DeleteShader(shader);
  for (auto& buffer : m_buffers.TakeAll()) DeleteBuffer(buffer);
  for (auto& query : m_queries.TakeAll()) DeleteQuery(query);
  DeleteKeptPrograms(nullptr);
  DeleteKeptStorage(nullptr);
  // Last chance for deletions still waiting; a context that cannot be had now
  // is left with them (destroying it frees them).
  for (auto& [context, deletion] : std::exchange(m_pendingDeletions, {})) WithContext(context, deletion);
  m_contexts.TakeAll();
  if (m_ownContext != nullptr) {
    if (Platform::GetCurrentGLContext() == m_ownContext) Platform::SetCurrentGLContext(nullptr);
    Platform::DestroyGLContext(m_ownContext);
  }
}

// ---- contexts ----

Platform::GLContextRef ResourceManager::OwnContext() {
  std::lock_guard<std::mutex> guard(m_ownContextMutex);
  if (!m_ownContextTried) {
    m_ownContextTried = true;
    m_ownContext = Platform::CreateGLContext();
  }
  return m_ownContext;
}

bool ResourceManager::IsOwnContext(Platform::GLContextRef context) {
  return context != nullptr && context == OwnContext();
}

bool ResourceManager::KeepsProgramsOf(Platform::GLContextRef context) {
  if (context == nullptr) return false;
  {
    std::lock_guard<std::mutex> guard(m_ownContextMutex);
    if (context == m_ownContext) return true;
  }
  std::lock_guard<std::mutex> guard(m_externalMutex);
  return m_externalUses.count(context) != 0;
}

void ResourceManager::LockOwnContext() { m_locks.Lock(OwnContext()); }

void ResourceManager::UnlockOwnContext() {
  Platform::GLContextRef own = OwnContext();
  // A thread that lets go of the own context must not keep it current, or no
  // other thread could make it current. It lets go of the context before the
  // lock: the next holder may make it current as soon as it has the lock.
  m_locks.Unlock(own, [own] {
    if (own != nullptr && Platform::GetCurrentGLContext() == own) Platform::SetCurrentGLContext(nullptr);
  });
}

template <typename Work>
bool ResourceManager::WithContext(Platform::GLContextRef context, Work work) {
  if (context == nullptr) return false;
  const Platform::GLContextRef previous = Platform::GetCurrentGLContext();
  if (previous == context) {
    work();
    return true;
  }
  // Take the context's lock before making it current, as its other users do.
  const bool own = IsOwnContext(context);
  if (own) {
    LockOwnContext();
  } else if (!m_locks.TryLock(context)) {
    return false;  // waiting could deadlock against a thread that holds it and waits for us
  }
  const bool current = Platform::SetCurrentGLContext(context);
  if (current) {
    work();
    Platform::SetCurrentGLContext(previous);
  }
  if (own) {
    UnlockOwnContext();
  } else {
    m_locks.Unlock(context);
  }
  return current;
}

void ResourceManager::DeleteIn(Platform::GLContextRef context, std::function<void()> deletion) {
  if (context == nullptr || WithContext(context, deletion)) return;
  std::lock_guard<std::mutex> guard(m_pendingMutex);
  m_pendingDeletions.emplace(context, std::move(deletion));
}

void ResourceManager::RunPendingDeletions() {
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr) return;
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard<std::mutex> guard(m_pendingMutex);
    auto [first, last] = m_pendingDeletions.equal_range(current);
    for (auto it = first; it != last; ++it) ready.push_back(std::move(it->second));
    m_pendingDeletions.erase(first, last);
  }
  for (auto& deletion : ready) deletion();
}

IGLContext* ResourceManager::GetContext(GLContext context) {
  if (context == nullptr || IsOwnContext(context)) {
    Platform::GLContextRef own = OwnContext();
    if (own == nullptr) return nullptr;
    LockOwnContext();
    RunPendingDeletions();
    return m_contexts.Add(new ContextObject(own, true));
  }
  if (!Platform::IsGLContext(context)) return nullptr;
  RunPendingDeletions();
  return m_contexts.Add(new ContextObject(context, false));
}

void ResourceManager::ReleaseContext(IGLContext* ctx) {
  ComSmartPtr<ContextObject> context = m_contexts.Take(ctx);
  if (!context) return;
  RunPendingDeletions();
  if (context->IsManagersOwn()) UnlockOwnContext();
}

bool ResourceManager::StartUsingExternalContext(GLContext context) {
  if (!Platform::IsGLContext(context)) return false;
  std::lock_guard<std::mutex> guard(m_externalMutex);
  ++m_externalUses[context];
  return true;
}

bool ResourceManager::FinishUsingExternalContext(GLContext context) {
  bool lastUse = false;
  {
    std::lock_guard<std::mutex> guard(m_externalMutex);
    auto it = m_externalUses.find(context);
    if (it == m_externalUses.end()) return false;
    lastUse = --it->second == 0;
    if (lastUse) m_externalUses.erase(it);
  }
  // The host may destroy the context once it is done with it: nothing of it is kept.
  if (lastUse) {
    DeleteKeptPrograms(context);
    DeleteKeptStorage(context);
  }
  if (Platform::GetCurrentGLContext() == context) glFinish();
  return true;
}

IGLContext* ResourceManager::BeginOpenGLWithExternalContext(GLContext context) {
  if (context == nullptr) return nullptr;
  IGLContext* ctx = GetContext(context);
  if (ctx != nullptr && !ctx->MakeCurrent()) {
    ReleaseContext(ctx);
    return nullptr;
  }
  return ctx;
}

void ResourceManager::EndOpenGLWithExternalContext(IGLContext* ctx) { ReleaseContext(ctx); }

void ResourceManager::ContextLock(GLContext context) {
  if (context == nullptr || IsOwnContext(context)) {
    LockOwnContext();
  } else {
    m_locks.Lock(context);
  }
}

void ResourceManager::ContextUnlock(GLContext context) {
  if (context == nullptr || IsOwnContext(context)) {
    UnlockOwnContext();
  } else {
    m_locks.Unlock(context);
  }
}

// ---- textures ----

TextureParams ResourceManager::MakeTexture(int width, int height, PixelFormat format, const void* pixels, int span,
                                           bool* ok) {
  SetOk(ok, false);
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  PixelLayout layout;
  if (current == nullptr || !LayoutForFormat(format, &layout) || width <= 0 || height <= 0) return {};
  const GLint maxSize = Integer(GL_MAX_TEXTURE_SIZE);
  if (width > maxSize || height > maxSize) return {};
  if (pixels != nullptr && !IsSpanValid(layout, width, span)) return {};

  const bool views = UsesTextureViews();
  const StorageKind kind{current, layout.internalFormat, width, height};
  const GLuint storage = views ? StorageFor(kind, layout) : 0;
  if (views && storage == 0) return {};

  GLuint name = 0;
  glGenTextures(1, &name);
  bool stored = false;
  {
    TextureBindingScope scope;
    ClearGLErrors();
    if (views) glTextureView(name, GL_TEXTURE_2D, storage, layout.internalFormat, 0, 1, 0, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (!views) AllocateTexture(layout, width, height, false);
    const bool filled = pixels == nullptr || FillTexture(layout, width, height, pixels, span);
    stored = NoGLErrors() && filled;
  }
  if (!stored) {
    glDeleteTextures(1, &name);
    if (storage != 0) glDeleteTextures(1, &storage);
    return {};
  }
  auto* texture = new Texture(name, true, width, height, format, current, storage);
  // Fresh storage is undefined and kept storage holds an earlier picture.
  if (pixels == nullptr) {
    TextureBindingScope scope;
    glBindTexture(GL_TEXTURE_2D, name);
    ClearTexture(texture->Framebuffer(current), layout, width, height);
  }

  TextureParams result = {};
  result.texture = m_textures.Add(texture);
  result.format = format;
  result.width = result.roiWidth = width;
  result.height = result.roiHeight = height;
  SetOk(ok, true);
  return result;
}

bool ResourceManager::UsesTextureViews() {
  std::call_once(m_viewsAsked, [this] { m_views = HasTextureViews(); });
  return m_views;
}

GLuint ResourceManager::StorageFor(const StorageKind& kind, const PixelLayout& layout) {
  if (GLuint kept = KeepsProgramsOf(kind.context) ? m_storage.Take(kind) : 0; kept != 0) return kept;
  GLuint storage = 0;
  glGenTextures(1, &storage);
  TextureBindingScope scope;
  glBindTexture(GL_TEXTURE_2D, storage);
  ClearGLErrors();
  AllocateTexture(layout, kind.width, kind.height, true);
  if (!NoGLErrors()) {
    glDeleteTextures(1, &storage);
    return 0;
  }
  ++m_storagesAllocated;
  return storage;
}

void ResourceManager::ReleaseStorage(Platform::GLContextRef context, const StorageKind& kind, GLuint storage) {
  if (storage == 0) return;
  if (!m_closing && KeepsProgramsOf(context) && m_storage.Keep(kind, storage)) return;
  glDeleteTextures(1, &storage);
}

void ResourceManager::DeleteKeptStorage(Platform::GLContextRef context) {
  for (auto [madeIn, storage] : m_storage.Drain(context)) {
    DeleteIn(madeIn, [storage = storage] { glDeleteTextures(1, &storage); });
  }
}

TextureParams ResourceManager::CreateTexture(IGLContext* ctx, const char* name, int width, int height,
                                             PixelFormat format, void* pixels, int span, int flags, bool* ok) {
  return MakeTexture(width, height, format, pixels, span, ok);
}

TextureParams ResourceManager::CreateTextureEx(IGLContext* ctx, const char* name, int width, int height,
                                               PixelFormat format, void* pixels, int span, bool flipped,
                                               bool premultAlpha, bool* ok) {
  TextureParams result = MakeTexture(width, height, format, pixels, span, ok);
  if (result.texture != nullptr) {
    result.flipped = flipped;
    result.premultAlpha = premultAlpha;
  }
  return result;
}

IGLTexture* ResourceManager::WrapTexture(IGLContext* ctx, unsigned int textureName, int width, int height,
                                         PixelFormat format) {
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr || textureName == 0 || width <= 0 || height <= 0 || !glIsTexture(textureName)) {
    return nullptr;
  }
  GLint actualWidth = 0;
  GLint actualHeight = 0;
  {
    TextureBindingScope scope;
    ClearGLErrors();
    glBindTexture(GL_TEXTURE_2D, textureName);  // fails for a texture of another target
    if (!NoGLErrors()) return nullptr;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &actualWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &actualHeight);
  }
  if (width > actualWidth || height > actualHeight) return nullptr;
  return m_textures.Add(new Texture(textureName, false, width, height, format, current));
}

void ResourceManager::FreeTexture(TextureParams& tex) {
  ComSmartPtr<Texture> texture = m_textures.Take(tex.texture);
  if (!texture) return;
  tex.texture = nullptr;
  DeleteTexture(texture);
}

void ResourceManager::DeleteTexture(const ComSmartPtr<Texture>& texture) {
  for (Platform::GLContextRef context : texture->FramebufferContexts()) {
    DeleteIn(context, [texture, context] { texture->DeleteFramebuffers(context); });
  }
  if (!texture->Owned()) return;
  DeleteIn(texture->MadeIn(), [this, texture] {
    texture->DeleteTexture();
    ReleaseStorage(texture->MadeIn(), KindOf(*texture.Get()), texture->TakeStorage());
  });
}

// ---- render targets and read-back ----

bool ResourceManager::SetRenderTarget(IGLContext* ctx, const TextureParams* tex, unsigned long samples, bool first,
                                      bool second) {
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr) return false;
  if (tex == nullptr) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
  }
  ComSmartPtr<Texture> texture = m_textures.Find(tex->texture);
  if (!texture || !RectFits(tex->roiX, tex->roiY, tex->roiWidth, tex->roiHeight, *texture.Get())) return false;
  GLuint framebuffer = 0;
  if (samples == 0) {
    framebuffer = texture->Framebuffer(current);
  } else if (samples <= static_cast<unsigned long>(std::max(Integer(GL_MAX_SAMPLES), 0))) {
    framebuffer = texture->MultisampleFramebuffer(current, static_cast<int>(samples));
  }
  if (framebuffer == 0) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(tex->roiX, tex->roiY, tex->roiWidth, tex->roiHeight);
  return true;
}

bool ResourceManager::DumpMultisampledRT(IGLContext* ctx, const TextureParams* tex) {
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr || tex == nullptr) return false;
  ComSmartPtr<Texture> texture = m_textures.Find(tex->texture);
  if (!texture || !RectFits(tex->roiX, tex->roiY, tex->roiWidth, tex->roiHeight, *texture.Get())) return false;
  const GLuint multisampled = texture->ExistingMultisampleFramebuffer(current);
  const GLuint resolved = texture->Framebuffer(current);
  if (multisampled == 0 || resolved == 0) return false;
  FramebufferBindingScope scope;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
  const GLint x0 = tex->roiX;
  const GLint y0 = tex->roiY;
  const GLint x1 = x0 + tex->roiWidth;
  const GLint y1 = y0 + tex->roiHeight;
  ClearGLErrors();
  glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  return NoGLErrors();
}

template <typename Read>
bool ResourceManager::ReadTexture(const TextureParams& tex, int width, int height, Read read) {
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr) return false;
  ComSmartPtr<Texture> texture = m_textures.Find(tex.texture);
  if (!texture || !RectFits(tex.roiX, tex.roiY, width, height, *texture.Get())) return false;
  const GLuint framebuffer = texture->Framebuffer(current);
  if (framebuffer == 0) return false;
  FramebufferBindingScope scope;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  ClearGLErrors();
  const bool done = read();
  return NoGLErrors() && done;
}

bool ResourceManager::DumpTexture(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                                  void* pixels) {
  PixelLayout layout;
  if (pixels == nullptr || !LayoutForFormat(tex.format, &layout) || !IsSpanValid(layout, width, span)) return false;
  return ReadTexture(tex, width, height,
                     [&] { return ReadPixels(layout, tex.roiX, tex.roiY, width, height, pixels, span); });
}

bool ResourceManager::DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                                          void* plane0, void* plane1, void* plane2, void* plane3) {
  void* const planes[4] = {plane0, plane1, plane2, plane3};
  PixelLayout layout;
  if (std::all_of(std::begin(planes), std::end(planes), [](void* p) { return p == nullptr; }) ||
      !LayoutForFormat(tex.format, &layout) ||
      std::llabs(span) < static_cast<long long>(width) * layout.bytesPerChannel) {
    return false;
  }
  return ReadTexture(tex, width, height, [&] {
    ReadPlanes(layout, tex.roiX, tex.roiY, width, height, planes, span);
    return true;
  });
}

// ---- shaders, buffers, queries ----

IGLShader* ResourceManager::CreateShader(IGLContext* ctx, const char* vertex, const char* fragment, const char* name,
                                         int vertexBytes, int fragmentBytes, int thirdBytes, int vertexLength,
                                         int fragmentLength, int thirdLength, long long vertexKey,
                                         long long fragmentKey, long long thirdKey, char* errorText,
                                         int errorSize) {
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr) {
    WriteErrorText("No OpenGL context is current\n", errorText, errorSize);
    return nullptr;
  }
  // The third stage has no text of its own in this call: callers pass it empty.
  ProgramSource source;
  std::string error;
  if (!DecodeProgramSource({vertex, vertexBytes, vertexLength, vertexKey},
                           {fragment, fragmentBytes, fragmentLength, fragmentKey}, &source, &error)) {
    WriteErrorText(error, errorText, errorSize);
    return nullptr;
  }
  bool keep = KeepsProgramsOf(current);
  PooledProgram pooled;
  if (keep && m_programs.Take(current, source, &pooled)) {
    pooled.initialUniforms.Restore(pooled.program);
  } else {
    pooled.program = BuildProgram(source, &error);
    if (pooled.program == 0) {
      WriteErrorText(error, errorText, errorSize);
      return nullptr;
    }
    ++m_programsBuilt;
    keep = keep && pooled.initialUniforms.Read(pooled.program);
  }
  std::optional<Shader::Origin> origin;
  if (keep) origin = Shader::Origin{std::move(source), std::move(pooled.initialUniforms)};
  return m_shaders.Add(new Shader(pooled.program, current, std::move(origin)));
}

void ResourceManager::FreeShader(IGLShader* shader) {
  if (ComSmartPtr<Shader> object = m_shaders.Take(shader)) DeleteShader(object);
}

void ResourceManager::DeleteShader(const ComSmartPtr<Shader>& shader) {
  PooledProgram program;
  ProgramSource source;
  if (KeepsProgramsOf(shader->MadeIn()) && shader->GiveUpProgram(&program, &source)) {
    m_programs.Keep(shader->MadeIn(), std::move(source), std::move(program));
    return;
  }
  DeleteIn(shader->MadeIn(), [shader] { shader->DeleteProgram(); });
}

void ResourceManager::DeleteKeptPrograms(Platform::GLContextRef context) {
  for (auto [madeIn, program] : m_programs.Drain(context)) {
    DeleteIn(madeIn, [program = program] { DeleteProgramName(program); });
  }
}

IGLBuffer* ResourceManager::CreateBuffer(IGLContext* ctx, const char* name, int size, unsigned int usage, void* data,
                                         bool* ok) {
  SetOk(ok, false);
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr || size <= 0 || !IsBufferUsage(usage)) return nullptr;
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  {
    BufferBindingScope scope(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    ClearGLErrors();
    glBufferData(GL_ARRAY_BUFFER, size, data, usage);
    if (!NoGLErrors()) {
      glDeleteBuffers(1, &buffer);
      return nullptr;
    }
  }
  SetOk(ok, true);
  return m_buffers.Add(new Buffer(buffer, size, current));
}

void ResourceManager::FreeBuffer(IGLBuffer* buffer) {
  if (ComSmartPtr<Buffer> object = m_buffers.Take(buffer)) DeleteBuffer(object);
}

void ResourceManager::DeleteBuffer(const ComSmartPtr<Buffer>& buffer) {
  DeleteIn(buffer->MadeIn(), [buffer] { buffer->DeleteBuffer(); });
}

IGLQueryObject* ResourceManager::CreateQueryObject(IGLContext* ctx, const char* name, bool* ok) {
  SetOk(ok, false);
  const Platform::GLContextRef current = Platform::GetCurrentGLContext();
  if (current == nullptr) return nullptr;
  GLuint query = 0;
  glGenQueries(1, &query);
  if (query == 0) return nullptr;
  SetOk(ok, true);
  return m_queries.Add(new QueryObject(query, current));
}

void ResourceManager::FreeQueryObject(IGLQueryObject* query) {
  if (ComSmartPtr<QueryObject> object = m_queries.Take(query)) DeleteQuery(object);
}

void ResourceManager::DeleteQuery(const ComSmartPtr<QueryObject>& query) {
  DeleteIn(query->MadeIn(), [query] { query->DeleteQuery(); });
}

}  // namespace ZoetraGL
