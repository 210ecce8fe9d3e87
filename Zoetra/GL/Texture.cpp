#include "Zoetra/GL/Texture.h"

namespace ZoetraGL {
namespace {

bool IsComplete(GLuint framebuffer) {
  FramebufferBindingScope scope;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The internal format of a 2D texture (wrapped textures come with their own).
GLint InternalFormatOf(GLuint texture) {
  TextureBindingScope scope;
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  return format;
}

}  // namespace

Texture::Texture(GLuint name, bool owned, int width, int height, PixelFormat format,
                 Platform::GLContextRef madeIn, GLuint storage)
    : m_name(name),
      m_owned(owned),
      m_width(width),
      m_height(height),
      m_format(format),
      m_madeIn(madeIn),
      m_storage(storage) {
  AnswerInterface(IID_GLTexture, static_cast<IGLTexture*>(this));
}

GLuint Texture::Framebuffer(Platform::GLContextRef current) {
  Targets& targets = m_targets[current];
  if (targets.framebuffer != 0) return targets.framebuffer;
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  {
    FramebufferBindingScope scope;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_name, 0);
  }
  if (!IsComplete(framebuffer)) {
    glDeleteFramebuffers(1, &framebuffer);
    return 0;
  }
  targets.framebuffer = framebuffer;
  return framebuffer;
}

GLuint Texture::MultisampleFramebuffer(Platform::GLContextRef current, int samples) {
  Targets& targets = m_targets[current];
  if (targets.multisampleFramebuffer != 0 && targets.samples == samples) return targets.multisampleFramebuffer;
  DeleteMultisample(targets);

  GLint renderbufferBinding = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbufferBinding);
  GLuint color = 0;
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  ClearGLErrors();
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, static_cast<GLenum>(InternalFormatOf(m_name)), m_width,
                                   m_height);
  const bool stored = NoGLErrors();
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbufferBinding));

  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  {
    FramebufferBindingScope scope;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  }
  targets.multisampleFramebuffer = framebuffer;
  targets.multisampleColor = color;
  targets.samples = samples;
  if (!stored || !IsComplete(framebuffer)) {
    DeleteMultisample(targets);
    return 0;
  }
  return framebuffer;
}

GLuint Texture::ExistingMultisampleFramebuffer(Platform::GLContextRef current) const {
  auto it = m_targets.find(current);
  return it == m_targets.end() ? 0 : it->second.multisampleFramebuffer;
}

std::vector<Platform::GLContextRef> Texture::FramebufferContexts() const {
  std::vector<Platform::GLContextRef> contexts;
  for (const auto& [context, targets] : m_targets) contexts.push_back(context);
  return contexts;
}

void Texture::DeleteFramebuffers(Platform::GLContextRef context) {
  auto it = m_targets.find(context);
  if (it == m_targets.end()) return;
  DeleteMultisample(it->second);
  if (it->second.framebuffer != 0) glDeleteFramebuffers(1, &it->second.framebuffer);
  m_targets.erase(it);
}

void Texture::DeleteTexture() {
  if (m_owned && m_name != 0) glDeleteTextures(1, &m_name);
  m_name = 0;
}

void Texture::DeleteMultisample(Targets& targets) {
  if (targets.multisampleFramebuffer != 0) glDeleteFramebuffers(1, &targets.multisampleFramebuffer);
  if (targets.multisampleColor != 0) glDeleteRenderbuffers(1, &targets.multisampleColor);
  targets.multisampleFramebuffer = 0;
  targets.multisampleColor = 0;
  targets.samples = 0;
}

}  // namespace ZoetraGL
