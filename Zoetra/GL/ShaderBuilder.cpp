#include "Zoetra/GL/ShaderBuilder.h"

#include <cstring>
#include <optional>
#include <vector>

#include "Contract/ShaderScrambler.h"

namespace ZoetraGL {
namespace {

struct Stage {
  GLenum type;
  const char* label;
  const std::optional<std::string>* text;
};

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  if (length <= 1) return {};
  std::vector<char> text(static_cast<size_t>(length));
  GLsizei written = 0;
  if (isProgram) {
    glGetProgramInfoLog(object, length, &written, text.data());
  } else {
    glGetShaderInfoLog(object, length, &written, text.data());
  }
  return std::string(text.data(), static_cast<size_t>(written));
}

// Compiles one stage; 0 with the compiler's messages appended to `error`.
GLuint CompileStage(const Stage& stage, const std::string& source, std::string* error) {
  GLuint shader = glCreateShader(stage.type);
  if (shader == 0) {
    *error += std::string(stage.label) + " shader: the stage is not supported\n";
    return 0;
  }
  const char* text = source.c_str();
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  *error += std::string(stage.label) + " shader:\n" + InfoLog(shader, false);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

bool IsAbsentStage(const ShaderRecord& record) {
  return record.text == nullptr || (record.storedBytes == 0 && record.length == 0 && record.parameter == 0);
}

bool DecodeShaderRecord(const ShaderRecord& record, std::string* glsl, std::string* error) {
  if (record.text == nullptr || record.storedBytes <= 0 || record.length < 0) {
    *error = "no stored text";
    return false;
  }
  if (record.parameter != 0) {
    const auto* stored = reinterpret_cast<const unsigned char*>(record.text);
    if (!ShaderScrambler::Unscramble(stored, static_cast<size_t>(record.storedBytes),
                                     static_cast<size_t>(record.length), static_cast<uint64_t>(record.parameter),
                                     glsl)) {
      *error = "the stored text does not decode with its parameter";
      return false;
    }
    return true;
  }
  if (record.length > record.storedBytes) {
    *error = "text length exceeds the stored bytes";
    return false;
  }
  const size_t limit = static_cast<size_t>(record.length > 0 ? record.length : record.storedBytes);
  glsl->assign(record.text, strnlen(record.text, limit));
  return true;
}

bool DecodeProgramSource(const ShaderRecord& vertex, const ShaderRecord& fragment, ProgramSource* source,
                         std::string* error) {
  error->clear();
  *source = {};
  const struct {
    const char* label;
    const ShaderRecord* record;
    std::optional<std::string>* text;
  } stages[] = {{"Vertex", &vertex, &source->vertex}, {"Fragment", &fragment, &source->fragment}};
  for (const auto& stage : stages) {
    if (IsAbsentStage(*stage.record)) continue;
    std::string text;
    std::string reason;
    if (DecodeShaderRecord(*stage.record, &text, &reason)) {
      *stage.text = std::move(text);
    } else {
      *error += std::string(stage.label) + " shader: " + reason + "\n";
    }
  }
  if (error->empty() && !source->vertex && !source->fragment) *error = "No shader stage was given\n";
  return error->empty();
}

GLuint BuildProgram(const ProgramSource& source, std::string* error) {
  error->clear();
  const Stage stages[] = {{GL_VERTEX_SHADER, "Vertex", &source.vertex},
                          {GL_FRAGMENT_SHADER, "Fragment", &source.fragment}};
  std::vector<GLuint> shaders;
  bool ok = true;
  for (const Stage& stage : stages) {
    if (!*stage.text) continue;
    const GLuint shader = CompileStage(stage, **stage.text, error);
    if (shader == 0) ok = false;
    else shaders.push_back(shader);
  }
  if (ok && shaders.empty()) {
    *error = "No shader stage was given\n";
    ok = false;
  }

  GLuint program = 0;
  if (ok) {
    program = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(program, shader);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      *error += "Link:\n" + InfoLog(program, true);
      glDeleteProgram(program);
      program = 0;
    } else {
      for (GLuint shader : shaders) glDetachShader(program, shader);
    }
  }
  for (GLuint shader : shaders) glDeleteShader(shader);
  return program;
}

}  // namespace ZoetraGL
