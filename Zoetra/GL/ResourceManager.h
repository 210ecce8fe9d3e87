// The OpenGL resource manager of the plug-in manager: contexts, textures,
// render targets, shaders, buffers and query objects for hosts and effects.
//
// One object answers the whole interface chain (IResourceManagerGL up to
// IResourceManagerGLCreateTextureEx). The plug-in manager owns it; the GL
// objects it hands out stay owned by it until they are given back with the
// Free operations (contexts with ReleaseContext), and those left at the end
// are freed with it.
//
// Contexts: GetContext(null) answers the manager's own surfaceless context,
// made on first use, so it works with no context current. A thread holds the
// own context's lock from GetContext(null) to ReleaseContext; other threads
// wait, and when a thread's last hold ends the context is no longer current on
// it. Every other operation works in the context current on the calling thread.
//
// Textures store pixels exactly as frames hold them (see PixelTransfer.h).
// CreateTexture's flags are unused (callers pass 0). CreateTextureEx's two
// flags set `flipped` and `premultAlpha` of the record it answers. The two
// flags of SetRenderTarget are accepted and unused. DumpTexture and
// DumpTextureToPlanes read width x height pixels from (roiX, roiY) of the
// record, in the layout of the record's format (GL converts between 8-bit and
// float), and refuse rectangles that reach past the texture. Records and
// objects the manager did not hand out, or already took back, are refused
// (the Free operations ignore them).
//
// A thread's hold on the own context ends with ReleaseContext on that same
// thread; the locks are per thread.
//
// Textures are views of immutable storage where the driver has texture views
// (OpenGL 4.3): a freed texture's name is deleted at once, and its storage is
// kept for reuse (TexturePool.h) under the same rule as programs below: when
// it was made in the own context or in an announced external one, until the
// manager goes or the last use of that external context finishes. An empty
// texture reads as zeros whether its storage is fresh or reused.
//
// Shaders: a freed shader's program is kept for reuse (ProgramPool.h) when it
// was made in the own context or in a host context announced with
// StartUsingExternalContext; the next CreateShader with the same texts in that
// context takes it instead of compiling. Kept programs are deleted with the
// manager, or when the last use of their external context finishes.
//
// Freed objects are deleted in the context they were made in: the manager
// switches to it for the deletion when it can (waiting for the own context's
// lock; never taking a host context that another thread holds with
// ContextLock). When the context is current on another thread, the deletion
// waits until a later GetContext or ReleaseContext finds it current.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Platform/GLContext.h"
#include "Zoetra/GL/BufferObjects.h"
#include "Zoetra/GL/ContextLocks.h"
#include "Zoetra/GL/ContextObject.h"
#include "Zoetra/GL/ObjectRegistry.h"
#include "Zoetra/GL/PixelTransfer.h"
#include "Zoetra/GL/ProgramPool.h"
#include "Zoetra/GL/Shader.h"
#include "Zoetra/GL/Texture.h"
#include "Zoetra/GL/TexturePool.h"

namespace ZoetraGL {

class ResourceManager : public ComObject<IResourceManagerGLCreateTextureEx> {
 public:
  ResourceManager();
  ~ResourceManager() override;

  // IResourceManagerGL
  IGLContext* GetContext(GLContext context) override;
  void ReleaseContext(IGLContext* ctx) override;
  bool SetRenderTarget(IGLContext* ctx, const TextureParams* tex, unsigned long samples, bool first,
                       bool second) override;
  bool DumpMultisampledRT(IGLContext* ctx, const TextureParams* tex) override;
  bool DumpTexture(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                   void* pixels) override;
  IGLTexture* WrapTexture(IGLContext* ctx, unsigned int textureName, int width, int height,
                          PixelFormat format) override;
  TextureParams CreateTexture(IGLContext* ctx, const char* name, int width, int height, PixelFormat format,
                              void* pixels, int span, int flags, bool* ok) override;
  IGLBuffer* CreateBuffer(IGLContext* ctx, const char* name, int size, unsigned int usage, void* data,
                          bool* ok) override;
  IGLQueryObject* CreateQueryObject(IGLContext* ctx, const char* name, bool* ok) override;
  IGLShader* CreateShader(IGLContext* ctx, const char* vertex, const char* fragment, const char* name,
                          int vertexBytes, int fragmentBytes, int thirdBytes, int vertexLength, int fragmentLength,
                          int thirdLength, long long vertexKey, long long fragmentKey, long long thirdKey,
                          char* errorText, int errorSize) override;
  void FreeBuffer(IGLBuffer* buffer) override;
  void FreeTexture(TextureParams& tex) override;
  void FreeQueryObject(IGLQueryObject* query) override;
  void FreeShader(IGLShader* shader) override;

  // IResourceManagerGL3
  bool DumpTextureToPlanes(IGLContext* ctx, const TextureParams& tex, int width, int height, int span,
                           void* plane0, void* plane1, void* plane2, void* plane3) override;

  // IResourceManagerGLExternalContext: a host announces a context of its own
  // (Start), renders in it (Begin / End wrap it and make it current), and ends
  // (Finish waits for its GL work when it is current). ContextLock and
  // ContextUnlock serialise threads on a context; null names the own context.
  bool StartUsingExternalContext(GLContext context) override;
  bool FinishUsingExternalContext(GLContext context) override;
  IGLContext* BeginOpenGLWithExternalContext(GLContext context) override;
  void EndOpenGLWithExternalContext(IGLContext* ctx) override;
  void ContextLock(GLContext context) override;
  void ContextUnlock(GLContext context) override;

  // IResourceManagerGLCreateTextureEx
  TextureParams CreateTextureEx(IGLContext* ctx, const char* name, int width, int height, PixelFormat format,
                                void* pixels, int span, bool flipped, bool premultAlpha, bool* ok) override;

  // How many programs this manager has compiled and linked so far.
  int ProgramsBuilt() const { return m_programsBuilt.load(); }
  // How many texture storages this manager has allocated so far.
  int StoragesAllocated() const { return m_storagesAllocated.load(); }
  // Deletes every program and texture storage kept for reuse, so that only
  // the GL objects of live shaders and textures remain (what a check for
  // leaked GL objects expects).
  void DropKeptObjects() {
    DeleteKeptPrograms(nullptr);
    DeleteKeptStorage(nullptr);
  }

 private:
  // The own context, made on first use; null when OpenGL is unavailable.
  Platform::GLContextRef OwnContext();
  bool IsOwnContext(Platform::GLContextRef context);
  // Whether programs made in `context` are kept for reuse: it is the own
  // context, or an external one in use. Makes no context.
  bool KeepsProgramsOf(Platform::GLContextRef context);
  void LockOwnContext();
  void UnlockOwnContext();

  // Runs `work` with `context` current on the calling thread (switching to it
  // for the call when another one is current) and puts the previous context
  // back. False, without running it, when the context cannot be made current
  // here: it is current on another thread, or a host's context that another
  // thread holds locked.
  template <typename Work>
  bool WithContext(Platform::GLContextRef context, Work work);

  // Runs `deletion` in `context` now when possible, otherwise keeps it until
  // the context is found current on some thread.
  void DeleteIn(Platform::GLContextRef context, std::function<void()> deletion);
  // Runs the kept deletions of the context current on the calling thread.
  void RunPendingDeletions();

  TextureParams MakeTexture(int width, int height, PixelFormat format, const void* pixels, int span, bool* ok);
  // Whether textures are made as views of storage (asked of the driver once,
  // in the current context).
  bool UsesTextureViews();
  // Storage of `kind` in the current context, kept or newly allocated; 0 when
  // none can be had.
  GLuint StorageFor(const StorageKind& kind, const PixelLayout& layout);
  // Keeps the storage of a texture made in `context` for reuse, or deletes it;
  // that context is current.
  void ReleaseStorage(Platform::GLContextRef context, const StorageKind& kind, GLuint storage);
  // Binds the framebuffer of `tex`'s texture for reading and calls read()
  // when (roiX, roiY, width, height) lies inside the texture; true when
  // read() answered true and GL raised no error.
  template <typename Read>
  bool ReadTexture(const TextureParams& tex, int width, int height, Read read);

  // GL objects of each kind are deleted in the contexts they belong to.
  void DeleteTexture(const ComSmartPtr<Texture>& texture);
  void DeleteShader(const ComSmartPtr<Shader>& shader);
  void DeleteBuffer(const ComSmartPtr<Buffer>& buffer);
  void DeleteQuery(const ComSmartPtr<QueryObject>& query);
  // Deletes the kept programs of `context` (of every context with null).
  void DeleteKeptPrograms(Platform::GLContextRef context);
  // Deletes the kept texture storage of `context` (of every context with null).
  void DeleteKeptStorage(Platform::GLContextRef context);

  std::mutex m_ownContextMutex;
  Platform::GLContextRef m_ownContext = nullptr;
  bool m_ownContextTried = false;
  ContextLocks m_locks;

  std::mutex m_externalMutex;
  std::map<Platform::GLContextRef, int> m_externalUses;  // Start calls not yet finished

  std::mutex m_pendingMutex;
  std::multimap<Platform::GLContextRef, std::function<void()>> m_pendingDeletions;  // by context

  ObjectRegistry<ContextObject, IGLContext> m_contexts;
  ObjectRegistry<Texture, IGLTexture> m_textures;
  ObjectRegistry<Shader, IGLShader> m_shaders;
  ObjectRegistry<Buffer, IGLBuffer> m_buffers;
  ObjectRegistry<QueryObject, IGLQueryObject> m_queries;

  ProgramPool m_programs;
  std::atomic<int> m_programsBuilt{0};

  std::once_flag m_viewsAsked;
  bool m_views = false;
  TexturePool m_storage;
  std::atomic<int> m_storagesAllocated{0};
  std::atomic<bool> m_closing{false};  // set by the destructor: nothing more is kept
};

}  // namespace ZoetraGL
