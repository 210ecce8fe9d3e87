/*
 * Holds the host's OpenGL context and builds GPU textures from host pictures. Make lays the
 * picture out through HostBitmap::Make without R4FL, moves alpha from the first channel to the
 * last for GL's RGBA order, and uploads the result. Read downloads the texture, moves alpha back
 * and unflips the rows through PictureFromRows. DrawOnto attaches a framebuffer to the texture so
 * drawing lands in it. Every GL call here assumes the HostGLContext is current on the calling
 * thread.
 */
#include "Hosts/FxPlug/HostTexture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "Platform/GLContext.h"

namespace FxEmulation {
namespace {

// Moves the first channel of every pixel to the end (A, R, G, B to
// R, G, B, A) or back, for pixels of `channelBytes`-byte channels.
void RotateChannels(std::vector<uint8_t>* pixels, size_t channelBytes, bool alphaToEnd) {
  // For example, float pixels are 16 bytes: alpha's 4 bytes are saved, the 12 colour bytes slide
  // with memmove because the regions overlap, and alpha goes in at offset 12. channelBytes may be
  // at most 4, the size of `alpha`.
  const size_t pixelBytes = 4 * channelBytes;
  uint8_t alpha[4];
  // Trailing bytes that do not fill a whole pixel are left untouched.
  for (size_t at = 0; at + pixelBytes <= pixels->size(); at += pixelBytes) {
    uint8_t* pixel = pixels->data() + at;
    if (alphaToEnd) {
      std::memcpy(alpha, pixel, channelBytes);
      std::memmove(pixel, pixel + channelBytes, 3 * channelBytes);
      std::memcpy(pixel + 3 * channelBytes, alpha, channelBytes);
    } else {
      std::memcpy(alpha, pixel + 3 * channelBytes, channelBytes);
      std::memmove(pixel + channelBytes, pixel, 3 * channelBytes);
      std::memcpy(pixel, alpha, channelBytes);
    }
  }
}

GLenum ChannelType(bool floating) { return floating ? GL_FLOAT : GL_UNSIGNED_BYTE; }

}  // namespace

HostGLContext::HostGLContext() : m_context(Platform::CreateGLContext()) {
  // m_current records whether this context became current; Get returns null whenever it did not.
  m_current = m_context != nullptr && Platform::SetCurrentGLContext(m_context);
}

bool HostGLContext::MakeCurrent() {
  m_current = m_context != nullptr && Platform::SetCurrentGLContext(m_context);
  return m_current;
}

HostGLContext::~HostGLContext() {
  // The current context is cleared only if this one made itself current, and it is destroyed only
  // if it was created.
  if (m_current) Platform::SetCurrentGLContext(nullptr);
  if (m_context != nullptr) Platform::DestroyGLContext(m_context);
}

HostTexture::HostTexture(const FxImageInfo& info, unsigned int name, bool bottomFirst)
    : FxTexture(info, name, GL_TEXTURE_2D), m_bottomFirst(bottomFirst) {}

HostTexture::~HostTexture() {
  // The framebuffer and texture are deleted in the context, which must still exist and be current
  // at this point.
  if (m_framebuffer != 0) glDeleteFramebuffers(1, &m_framebuffer);
  const GLuint name = textureId();
  glDeleteTextures(1, &name);
}

std::shared_ptr<HostTexture> HostTexture::Make(const HostPicture& picture, ImageLayout layout) {
  const bool bottomFirst = layout.bottomFirst;
  // R4FL is switched off because textures always hold A, R, G, B, while row order and
  // premultiplication follow the layout. The bitmap supplies the flipped rows and the image info.
  std::shared_ptr<HostBitmap> rows = HostBitmap::Make(picture, ImageLayout{bottomFirst, false, layout.premultiplied});
  std::vector<uint8_t> texels(static_cast<const uint8_t*>(rows->dataPtr()),
                              static_cast<const uint8_t*>(rows->dataPtr()) + picture.pixels.size());
  RotateChannels(&texels, picture.floating ? 4 : 1, true);
  GLuint name = 0;
  glGenTextures(1, &name);
  // A zero name means GL made no texture, and the caller gets null.
  if (name == 0) return nullptr;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The texels are tightly packed with no row padding, and an alignment of 1 tells GL so.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Float pictures become GL_RGBA32F and 8-bit ones GL_RGBA8, each with the matching channel type
  // from ChannelType.
  glTexImage2D(GL_TEXTURE_2D, 0, picture.floating ? GL_RGBA32F : GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
               ChannelType(picture.floating), texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // The texture reuses the bitmap's image info, so the depth and premultiplication it reports
  // match the bitmap's.
  return std::shared_ptr<HostTexture>(new HostTexture(rows->imageInfo(), name, bottomFirst));
}

// The texture is exactly the picture's size, so its coordinates always span 0 to 1.
void HostTexture::getTextureCoords(double* left, double* right, double* bottom, double* top) const {
  if (left != nullptr) *left = 0;
  if (right != nullptr) *right = 1;
  if (bottom != nullptr) *bottom = 0;
  if (top != nullptr) *top = 1;
}

void HostTexture::bind() const { glBindTexture(GL_TEXTURE_2D, textureId()); }
void HostTexture::enable() const { glEnable(GL_TEXTURE_2D); }
void HostTexture::disable() const { glDisable(GL_TEXTURE_2D); }

bool HostTexture::DrawOnto() {
  // The framebuffer is created on the first call and reused afterwards; the destructor deletes it.
  if (m_framebuffer == 0) glGenFramebuffers(1, &m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureId(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  glViewport(0, 0, width(), height());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The projection maps 0 to 1 on both axes onto the whole texture, matching getTextureCoords.
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return true;
}

HostPicture HostTexture::Read() const {
  const bool floating = depth() > 8;
  std::vector<uint8_t> texels(static_cast<size_t>(width()) * height() * (floating ? 16 : 4));
  glBindTexture(GL_TEXTURE_2D, textureId());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, ChannelType(floating), texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // Moving alpha back and then calling PictureFromRows undoes Make's two steps in reverse, which
  // restores top-first rows.
  RotateChannels(&texels, floating ? 4 : 1, false);
  HostPicture picture = PictureFromRows(texels.data(), width(), height(), floating, m_bottomFirst);
  if (isPremultiplied()) Unpremultiply(&picture);
  return picture;
}

}  // namespace FxEmulation
