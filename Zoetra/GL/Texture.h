// A texture of the resource manager (IGLTexture).
//
// Either owns its GL texture (made by CreateTexture) or wraps a texture the
// host owns (WrapTexture). An owned texture may be a view of a storage texture
// of the manager's (TexturePool.h): its name is the view's, and the storage is
// handed back to the manager when the view is deleted. It also keeps the framebuffers that draw into it
// or read from it; framebuffers are not shared between contexts, so there is
// one set per context that used the texture. The object does no GL work when
// destroyed: the resource manager deletes the GL objects, each in the context
// it belongs to, before the last reference goes.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Platform/GLContext.h"
#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {

class Texture : public ComObject<IGLTexture> {
 public:
  Texture(GLuint name, bool owned, int width, int height, PixelFormat format, Platform::GLContextRef madeIn,
          GLuint storage = 0);

  unsigned int GetTextureName() override { return m_name; }
  unsigned int GetTarget() override { return GL_TEXTURE_2D; }
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  PixelFormat GetFormat() override { return m_format; }

  bool Owned() const { return m_owned; }
  Platform::GLContextRef MadeIn() const { return m_madeIn; }

  // The framebuffer with this texture as its colour attachment, in `current`
  // (which must be current); made on first use. 0 when it cannot be complete.
  GLuint Framebuffer(Platform::GLContextRef current);

  // A multisampled framebuffer of the texture's size and storage with
  // `samples` samples, in `current`; remade when the sample count changes.
  // 0 when it cannot be complete.
  GLuint MultisampleFramebuffer(Platform::GLContextRef current, int samples);

  // The multisampled framebuffer made last in `current`, or 0.
  GLuint ExistingMultisampleFramebuffer(Platform::GLContextRef current) const;

  // Contexts that hold framebuffers of this texture.
  std::vector<Platform::GLContextRef> FramebufferContexts() const;

  // Deletes the framebuffers that belong to `context`, which must be current.
  void DeleteFramebuffers(Platform::GLContextRef context);

  // Deletes the GL texture (the view, for a view) when owned; a context of its
  // share group must be current.
  void DeleteTexture();

  // The storage texture under a view, handed over to the caller; 0 for a
  // texture that is no view or whose storage was taken already.
  GLuint TakeStorage() { return std::exchange(m_storage, 0); }

 private:
  struct Targets {
    GLuint framebuffer = 0;
    GLuint multisampleFramebuffer = 0;
    GLuint multisampleColor = 0;  // renderbuffer
    int samples = 0;
  };

  void DeleteMultisample(Targets& targets);

  GLuint m_name;
  const bool m_owned;
  const int m_width;
  const int m_height;
  const PixelFormat m_format;
  const Platform::GLContextRef m_madeIn;
  GLuint m_storage;
  std::map<Platform::GLContextRef, Targets> m_targets;
};

}  // namespace ZoetraGL
