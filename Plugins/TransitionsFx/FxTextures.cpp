// CFxTransitionsHostBase: the instance's two temporary output textures and
// the drawing between host textures and the plug-in's render targets, in
// the host's GL context (current during a render).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "Platform/GLContext.h"
#include "Plugins/TransitionsFx/FxHostBase.h"

namespace {

// The defaults cover the unit square, which drawTexture uses as the texture coordinates of a whole
// texture.
struct TextureCorners {
  double left = 0, right = 1, bottom = 0, top = 1;
};

// Filled from the texture's own coordinate range, which need not be 0..1.
TextureCorners CornersOf(const FxTexture& texture) {
  TextureCorners corners;
  texture.getTextureCoords(&corners.left, &corners.right, &corners.bottom, &corners.top);
  return corners;
}

// One quad with texture coordinates `tex` at the vertices `at`.
void DrawQuad(const TextureCorners& tex, const TextureCorners& at) {
  // White at full alpha draws the texels unchanged; the flush at the end submits the quad before
  // callers unbind the texture.
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2d(tex.left, tex.bottom);
  glVertex2d(at.left, at.bottom);
  glTexCoord2d(tex.right, tex.bottom);
  glVertex2d(at.right, at.bottom);
  glTexCoord2d(tex.right, tex.top);
  glVertex2d(at.right, at.top);
  glTexCoord2d(tex.left, tex.top);
  glVertex2d(at.left, at.top);
  glEnd();
  glFlush();
}

}  // namespace

unsigned int CFxTransitionsHostBase::getTempTexture(const FxTexture& output) {
  // Each call moves to the other of the two slots, so two consecutive calls never return the same
  // texture; a slot keeps its texture as long as the requested width and height stay the same.
  m_activeTexture = (m_activeTexture + 1) % 2;
  const int slot = m_activeTexture;
  if (m_tempTextureId[slot] != 0 && m_tempWidth[slot] == output.width() && m_tempHeight[slot] == output.height()) {
    return m_tempTextureId[slot];
  }
  m_tempWidth[slot] = output.width();
  m_tempHeight[slot] = output.height();
  // A size change frees the slot's old name before a new one is generated in its place.
  if (m_tempTextureId[slot] != 0) glDeleteTextures(1, &m_tempTextureId[slot]);
  // Enable and texture state are pushed so that the unit and binding changes below can be
  // restored.
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
  const GLenum error = glGetError();
  glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &m_tempTextureId[slot]);
  glBindTexture(GL_TEXTURE_2D, m_tempTextureId[slot]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A depth of 8 or less gives an 8-bit BGRA texture; deeper output gets 32-bit float channels. No
  // pixels are uploaded, only storage is allocated.
  if (output.depth() <= 8) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, output.width(), output.height(), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, output.width(), output.height(), 0, GL_BGRA, GL_FLOAT, nullptr);
  }
  if (error == GL_NO_ERROR) glPopAttrib();
  return m_tempTextureId[slot];
}

void CFxTransitionsHostBase::drawTexture(unsigned int texture, const FxTexture& output) {
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The full texture range is drawn onto the output's coordinate range, so the whole of `texture`
  // fills the output.
  DrawQuad(TextureCorners{}, CornersOf(output));
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

// Texture coordinates and vertices take the same values, and the projection maps that range onto
// the viewport, so the texture covers the current target exactly at any size; both matrices are
// pushed and popped so that the host's own ones are left in place.
void CFxTransitionsHostBase::drawTextureRect(const FxTexture& texture) {
  const TextureCorners corners = CornersOf(texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  texture.bind();
  texture.enable();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(corners.left, corners.right, corners.bottom, corners.top, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  DrawQuad(corners, corners);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  texture.disable();
  glBindTexture(texture.target(), 0);
}

void CFxTransitionsHostBase::DeleteTempTextures() {
  // The names belong to the host's context; without a current context they
  // go with it.
  if (Platform::GetCurrentGLContext() == nullptr) return;
  // Each name is reset to 0 so that the next getTempTexture generates a new texture instead of
  // reusing a deleted one.
  for (unsigned int& name : m_tempTextureId) {
    if (name != 0) glDeleteTextures(1, &name);
    name = 0;
  }
}
