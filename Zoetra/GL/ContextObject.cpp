#include "Zoetra/GL/ContextObject.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {
namespace {

bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

GLContextDescription Describe() {
  GLContextDescription d = {};
  d.recordVersion = kContextDescriptionVersion;
  d.majorVersion = static_cast<uint8_t>(Integer(GL_MAJOR_VERSION));
  d.minorVersion = static_cast<uint8_t>(Integer(GL_MINOR_VERSION));
  const bool gl3 = d.majorVersion >= 3;
  if (gl3 || HasExtension("GL_ARB_texture_float")) d.features |= kContextFeatureFloatTextures;
  if (gl3 || HasExtension("GL_ARB_framebuffer_object")) d.features |= kContextFeatureFramebufferObjects;
  if (d.majorVersion >= 2) d.features |= kContextFeatureShaders | kContextFeatureNonPowerOfTwo;
  d.maxSamples = Integer(GL_MAX_SAMPLES);
  if (d.maxSamples > 1) d.features |= kContextFeatureMultisample;
  d.maxTextureSize = Integer(GL_MAX_TEXTURE_SIZE);
  d.maxTextureUnits = Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  GLint viewport[2] = {};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  d.maxViewportWidth = viewport[0];
  if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
    std::strncpy(d.renderer, renderer, sizeof d.renderer - 1);
  }
  return d;
}

// Queries that answer a list whose length another query gives.
GLenum ListLengthQuery(GLenum name) {
  switch (name) {
    case GL_COMPRESSED_TEXTURE_FORMATS: return GL_NUM_COMPRESSED_TEXTURE_FORMATS;
    case GL_PROGRAM_BINARY_FORMATS: return GL_NUM_PROGRAM_BINARY_FORMATS;
    case GL_SHADER_BINARY_FORMATS: return GL_NUM_SHADER_BINARY_FORMATS;
    default: return 0;
  }
}

// Runs a glGet* query into room for every value it may write, then copies at
// most `count` values to the caller.
template <typename T, typename Query>
void GetValues(GLenum name, T* values, int count, Query query) {
  if (values == nullptr || count <= 0) return;
  size_t room = 16;  // the widest fixed-size state (a matrix)
  if (const GLenum lengthQuery = ListLengthQuery(name)) room = std::max<size_t>(room, Integer(lengthQuery));
  std::vector<T> all(room, T{});
  query(name, all.data());
  std::copy_n(all.begin(), std::min(room, static_cast<size_t>(count)), values);
}

}  // namespace

ContextObject::ContextObject(Platform::GLContextRef handle, bool isManagersOwn)
    : m_handle(handle), m_isManagersOwn(isManagersOwn) {
  AnswerInterface(IID_GLContext, static_cast<IGLContext*>(this));
}

bool ContextObject::MakeCurrent() { return Platform::SetCurrentGLContext(m_handle); }

const void* ContextObject::GetContextInfo() {
  if (!m_described && Platform::GetCurrentGLContext() != nullptr) {
    m_description = Describe();
    m_described = true;
  }
  return &m_description;
}

void ContextObject::GetIntegerv(unsigned int name, int* values, int count) {
  GetValues<GLint>(name, values, count, [](GLenum n, GLint* v) { glGetIntegerv(n, v); });
}

void ContextObject::GetFloatv(unsigned int name, float* values, int count) {
  GetValues<GLfloat>(name, values, count, [](GLenum n, GLfloat* v) { glGetFloatv(n, v); });
}

void ContextObject::Enable(unsigned int capability) { glEnable(capability); }
void ContextObject::Disable(unsigned int capability) { glDisable(capability); }
void ContextObject::BlendColor(float red, float green, float blue, float alpha) {
  glBlendColor(red, green, blue, alpha);
}
void ContextObject::BlendEquationSeparate(unsigned int rgbMode, unsigned int alphaMode) {
  glBlendEquationSeparate(rgbMode, alphaMode);
}
void ContextObject::BlendFuncSeparate(unsigned int srcRgb, unsigned int dstRgb, unsigned int srcAlpha,
                                      unsigned int dstAlpha) {
  glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

void ContextObject::UseShader(IGLShader* shader) {
  if (shader == nullptr) {
    glUseProgram(0);
  } else {
    shader->Bind();
  }
}

}  // namespace ZoetraGL
