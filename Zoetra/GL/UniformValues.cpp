#include "Zoetra/GL/UniformValues.h"

#include <algorithm>
#include <string>

namespace ZoetraGL {
namespace {

enum class Kind { kFloat, kInt, kMatrix };

struct TypeInfo {
  Kind kind;
  int components;  // floats or ints of one element
};

// How a uniform type is read and written; false for types outside GLSL 1.20's.
bool DescribeType(GLenum type, TypeInfo* info) {
  switch (type) {
    case GL_FLOAT: *info = {Kind::kFloat, 1}; return true;
    case GL_FLOAT_VEC2: *info = {Kind::kFloat, 2}; return true;
    case GL_FLOAT_VEC3: *info = {Kind::kFloat, 3}; return true;
    case GL_FLOAT_VEC4: *info = {Kind::kFloat, 4}; return true;
    case GL_INT: case GL_BOOL: *info = {Kind::kInt, 1}; return true;
    case GL_INT_VEC2: case GL_BOOL_VEC2: *info = {Kind::kInt, 2}; return true;
    case GL_INT_VEC3: case GL_BOOL_VEC3: *info = {Kind::kInt, 3}; return true;
    case GL_INT_VEC4: case GL_BOOL_VEC4: *info = {Kind::kInt, 4}; return true;
    case GL_FLOAT_MAT2: *info = {Kind::kMatrix, 4}; return true;
    case GL_FLOAT_MAT3: *info = {Kind::kMatrix, 9}; return true;
    case GL_FLOAT_MAT4: *info = {Kind::kMatrix, 16}; return true;
    case GL_FLOAT_MAT2x3: case GL_FLOAT_MAT3x2: *info = {Kind::kMatrix, 6}; return true;
    case GL_FLOAT_MAT2x4: case GL_FLOAT_MAT4x2: *info = {Kind::kMatrix, 8}; return true;
    case GL_FLOAT_MAT3x4: case GL_FLOAT_MAT4x3: *info = {Kind::kMatrix, 12}; return true;
    case GL_SAMPLER_1D: case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE:
    case GL_SAMPLER_1D_SHADOW: case GL_SAMPLER_2D_SHADOW: case GL_SAMPLER_2D_RECT:
    case GL_SAMPLER_2D_RECT_SHADOW:
      *info = {Kind::kInt, 1};
      return true;
    default:
      return false;
  }
}

void WriteMatrix(GLint location, GLenum type, const float* values) {
  switch (type) {
    case GL_FLOAT_MAT2: glUniformMatrix2fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT3: glUniformMatrix3fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT4: glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT2x3: glUniformMatrix2x3fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT3x2: glUniformMatrix3x2fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT2x4: glUniformMatrix2x4fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT4x2: glUniformMatrix4x2fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT3x4: glUniformMatrix3x4fv(location, 1, GL_FALSE, values); break;
    case GL_FLOAT_MAT4x3: glUniformMatrix4x3fv(location, 1, GL_FALSE, values); break;
    default: break;
  }
}

void WriteVector(GLint location, const TypeInfo& info, const float* floats, const GLint* ints) {
  if (info.kind == Kind::kFloat) {
    switch (info.components) {
      case 1: glUniform1fv(location, 1, floats); break;
      case 2: glUniform2fv(location, 1, floats); break;
      case 3: glUniform3fv(location, 1, floats); break;
      default: glUniform4fv(location, 1, floats); break;
    }
    return;
  }
  switch (info.components) {
    case 1: glUniform1iv(location, 1, ints); break;
    case 2: glUniform2iv(location, 1, ints); break;
    case 3: glUniform3iv(location, 1, ints); break;
    default: glUniform4iv(location, 1, ints); break;
  }
}

// The locations of every element of the active uniform `name` (arrays by element).
std::vector<GLint> ElementLocations(GLuint program, std::string name, GLint size) {
  if (size <= 1) return {glGetUniformLocation(program, name.c_str())};
  if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) name.resize(name.size() - 3);
  std::vector<GLint> locations;
  for (GLint i = 0; i < size; ++i) {
    locations.push_back(glGetUniformLocation(program, (name + "[" + std::to_string(i) + "]").c_str()));
  }
  return locations;
}

}  // namespace

void ForEachActiveUniform(GLuint program,
                          const std::function<void(const std::string& name, GLint size, GLenum type)>& visit) {
  GLint count = 0;
  GLint longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::vector<char> buffer(static_cast<size_t>(std::max(longest, 1)) + 1);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                       buffer.data());
    visit(std::string(buffer.data(), static_cast<size_t>(std::max(length, 0))), size, type);
  }
}

bool UniformValues::Read(GLuint program) {
  m_values.clear();
  bool readable = true;
  ForEachActiveUniform(program, [&](const std::string& name, GLint size, GLenum type) {
    TypeInfo info{};
    if (!DescribeType(type, &info)) {
      readable = false;
      return;
    }
    for (GLint location : ElementLocations(program, name, size)) {
      if (location < 0) continue;  // a built-in uniform
      Value value{location, type, {}, {}};
      if (info.kind == Kind::kInt) {
        glGetUniformiv(program, location, value.ints);
      } else {
        glGetUniformfv(program, location, value.floats);
      }
      m_values.push_back(value);
    }
  });
  return readable;
}

void UniformValues::Restore(GLuint program) const {
  ProgramScope scope;
  glUseProgram(program);
  for (const Value& value : m_values) {
    TypeInfo info{};
    DescribeType(value.type, &info);
    if (info.kind == Kind::kMatrix) {
      WriteMatrix(value.location, value.type, value.floats);
    } else {
      WriteVector(value.location, info, value.floats, value.ints);
    }
  }
}

}  // namespace ZoetraGL
