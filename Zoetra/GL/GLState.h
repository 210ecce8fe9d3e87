// Small scopes that keep the caller's OpenGL state as it was.
//
// The resource manager works inside contexts that hosts and effects own, so
// every binding it changes on the way is put back when the work is done.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace ZoetraGL {

// Discards pending GL errors, so that the next glGetError answers for the
// calls that follow only.
inline void ClearGLErrors() {
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// True when no GL error was raised since the last ClearGLErrors.
inline bool NoGLErrors() {
  bool clean = true;
  for (int i = 0; i < 32; ++i) {
    if (glGetError() == GL_NO_ERROR) break;
    clean = false;
  }
  return clean;
}

// Restores the 2D texture of the active texture unit.
class TextureBindingScope {
 public:
  TextureBindingScope() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_saved); }
  ~TextureBindingScope() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_saved)); }
  TextureBindingScope(const TextureBindingScope&) = delete;
  TextureBindingScope& operator=(const TextureBindingScope&) = delete;

 private:
  GLint m_saved = 0;
};

// Restores the read and draw framebuffers.
class FramebufferBindingScope {
 public:
  FramebufferBindingScope() {
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
  }
  ~FramebufferBindingScope() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
  }
  FramebufferBindingScope(const FramebufferBindingScope&) = delete;
  FramebufferBindingScope& operator=(const FramebufferBindingScope&) = delete;

 private:
  GLint m_read = 0;
  GLint m_draw = 0;
};

// Restores the buffer bound to one target (`bindingQuery` names its binding).
class BufferBindingScope {
 public:
  BufferBindingScope(GLenum target, GLenum bindingQuery) : m_target(target) {
    glGetIntegerv(bindingQuery, &m_saved);
  }
  ~BufferBindingScope() { glBindBuffer(m_target, static_cast<GLuint>(m_saved)); }
  BufferBindingScope(const BufferBindingScope&) = delete;
  BufferBindingScope& operator=(const BufferBindingScope&) = delete;

 private:
  GLenum m_target;
  GLint m_saved = 0;
};

// Restores the program in use.
class ProgramScope {
 public:
  ProgramScope() { glGetIntegerv(GL_CURRENT_PROGRAM, &m_saved); }
  ~ProgramScope() { glUseProgram(static_cast<GLuint>(m_saved)); }
  ProgramScope(const ProgramScope&) = delete;
  ProgramScope& operator=(const ProgramScope&) = delete;

  GLuint Saved() const { return static_cast<GLuint>(m_saved); }

 private:
  GLint m_saved = 0;
};

}  // namespace ZoetraGL
