// Textures as the emulating host hands them to a plug-in on the GPU.
//
// A HostGLContext is the host's OpenGL context (one per document), current
// on the calling thread from its making until another is made current. A HostTexture
// is the FxTexture made of a HostPicture in that context, rows in the
// editor's order as a HostBitmap's, texture coordinates 0 to 1; it owns its
// GL texture, which the context must outlive.
#pragma once

#include <memory>

#include "Hosts/FxPlug/HostPicture.h"

namespace FxEmulation {

class HostGLContext {
 public:
  HostGLContext();
  ~HostGLContext();
  HostGLContext(const HostGLContext&) = delete;
  HostGLContext& operator=(const HostGLContext&) = delete;

  // The context (an EGLContext), or null when none could be made current.
  void* Get() const { return m_current ? m_context : nullptr; }
  // Makes the context current on the calling thread again (another may have been since).
  bool MakeCurrent();

 private:
  void* m_context;
  bool m_current = false;
};

class HostTexture final : public FxTexture {
 public:
  // The texture of `picture`, rows bottom first when the layout says so
  // (textures always hold A, R, G, B); null when GL refuses it.
  static std::shared_ptr<HostTexture> Make(const HostPicture& picture, ImageLayout layout);
  ~HostTexture() override;

  void getTextureCoords(double* left, double* right, double* bottom, double* top) const override;
  void bind() const override;
  void enable() const override;
  void disable() const override;

  // Directs drawing onto the texture, with a projection of its texture coordinates.
  bool DrawOnto();
  // The picture the texture holds now.
  HostPicture Read() const;

 private:
  HostTexture(const FxImageInfo& info, unsigned int name, bool bottomFirst);

  bool m_bottomFirst;
  unsigned int m_framebuffer = 0;
};

}  // namespace FxEmulation
