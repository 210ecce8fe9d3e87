#include "Zoetra/GL/Shader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ZoetraGL {
namespace {

// Active uniforms of a program as a caller names them: arrays by their base
// name, GL's own built-in uniforms left out.
std::vector<std::string> ReadUniformNames(GLuint program) {
  std::vector<std::string> names;
  ForEachActiveUniform(program, [&names](std::string name, GLint, GLenum) {
    if (name.compare(0, 3, "gl_") == 0) return;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) name.resize(name.size() - 3);
    names.push_back(std::move(name));
  });
  return names;
}

}  // namespace

Shader::Shader(GLuint program, Platform::GLContextRef madeIn, std::optional<Origin> origin)
    : m_program(program), m_madeIn(madeIn), m_uniformNames(ReadUniformNames(program)), m_origin(std::move(origin)) {
  AnswerInterface(IID_GLShader, static_cast<IGLShader*>(this));
}

bool Shader::Bind() {
  if (m_program == 0) return false;
  glUseProgram(m_program);
  return true;
}

void Shader::Unbind() { glUseProgram(0); }

template <typename SetFunction>
bool Shader::SetUniform(const char* uniform, SetFunction set) {
  if (m_program == 0 || uniform == nullptr) return false;
  const GLint location = glGetUniformLocation(m_program, uniform);
  if (location < 0) return false;
  ProgramScope scope;
  if (scope.Saved() != m_program) glUseProgram(m_program);
  ClearGLErrors();
  set(location);
  return NoGLErrors();
}

bool Shader::SetInt1(const char* uniform, int value) {
  return SetUniform(uniform, [&](GLint at) { glUniform1i(at, value); });
}
bool Shader::SetInt2(const char* uniform, int a, int b) {
  return SetUniform(uniform, [&](GLint at) { glUniform2i(at, a, b); });
}
bool Shader::SetInt3(const char* uniform, int a, int b, int c) {
  return SetUniform(uniform, [&](GLint at) { glUniform3i(at, a, b, c); });
}
bool Shader::SetInt4(const char* uniform, int a, int b, int c, int d) {
  return SetUniform(uniform, [&](GLint at) { glUniform4i(at, a, b, c, d); });
}
bool Shader::SetFloat1(const char* uniform, float value) {
  return SetUniform(uniform, [&](GLint at) { glUniform1f(at, value); });
}
bool Shader::SetFloat2(const char* uniform, float a, float b) {
  return SetUniform(uniform, [&](GLint at) { glUniform2f(at, a, b); });
}
bool Shader::SetFloat3(const char* uniform, float a, float b, float c) {
  return SetUniform(uniform, [&](GLint at) { glUniform3f(at, a, b, c); });
}
bool Shader::SetFloat4(const char* uniform, float a, float b, float c, float d) {
  return SetUniform(uniform, [&](GLint at) { glUniform4f(at, a, b, c, d); });
}
bool Shader::SetMatrix2(const char* uniform, const float* values) {
  return values != nullptr && SetUniform(uniform, [&](GLint at) { glUniformMatrix2fv(at, 1, GL_FALSE, values); });
}
bool Shader::SetMatrix3(const char* uniform, const float* values) {
  return values != nullptr && SetUniform(uniform, [&](GLint at) { glUniformMatrix3fv(at, 1, GL_FALSE, values); });
}
bool Shader::SetMatrix4(const char* uniform, const float* values) {
  return values != nullptr && SetUniform(uniform, [&](GLint at) { glUniformMatrix4fv(at, 1, GL_FALSE, values); });
}

bool Shader::SetTexture(const char* uniform, IGLTexture* texture) {
  if (texture == nullptr || uniform == nullptr) return false;
  auto unit = m_textureUnits.find(uniform);
  if (unit == m_textureUnits.end()) {
    GLint maxUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    const GLint next = static_cast<GLint>(m_textureUnits.size());
    if (next >= maxUnits || glGetUniformLocation(m_program, uniform) < 0) return false;
    unit = m_textureUnits.emplace(uniform, next).first;
  }
  const GLint unitIndex = unit->second;
  if (!SetUniform(uniform, [&](GLint at) { glUniform1i(at, unitIndex); })) return false;
  GLint activeUnit = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unitIndex));
  glBindTexture(texture->GetTarget(), texture->GetTextureName());
  glActiveTexture(static_cast<GLenum>(activeUnit));
  return true;
}

int Shader::GetUniformNames(char (*names)[kUniformNameSize]) {
  if (names != nullptr) {
    for (size_t i = 0; i < m_uniformNames.size(); ++i) {
      const size_t length = std::min(m_uniformNames[i].size(), static_cast<size_t>(kUniformNameSize - 1));
      std::memset(names[i], 0, kUniformNameSize);
      std::memcpy(names[i], m_uniformNames[i].data(), length);
    }
  }
  return static_cast<int>(m_uniformNames.size());
}

void Shader::DeleteProgram() {
  if (m_program == 0) return;
  DeleteProgramName(m_program);
  m_program = 0;
}

bool Shader::GiveUpProgram(PooledProgram* program, ProgramSource* source) {
  if (m_program == 0 || !m_origin) return false;
  program->program = std::exchange(m_program, 0);
  program->initialUniforms = std::move(m_origin->initialUniforms);
  *source = std::move(m_origin->source);
  m_origin.reset();
  return true;
}

void DeleteProgramName(GLuint program) {
  GLint inUse = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
  if (static_cast<GLuint>(inUse) == program) glUseProgram(0);
  glDeleteProgram(program);
}

}  // namespace ZoetraGL
