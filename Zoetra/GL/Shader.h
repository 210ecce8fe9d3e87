// A linked shader program of the resource manager (IGLShader).
//
// Uniform setters work whether or not the program is in use: they bind it for
// the call when needed and put the caller's program back. A setter answers
// false for a uniform the program lacks or a value GL refuses (wrong type).
// Samplers get texture units in the order SetTexture first names them. The
// object does no GL work when destroyed: the resource manager deletes the
// program in its context first, or takes it back for reuse.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Platform/GLContext.h"
#include "Zoetra/GL/GLState.h"
#include "Zoetra/GL/ProgramPool.h"

namespace ZoetraGL {

class Shader : public ComObject<IGLShader> {
 public:
  // What a program kept for reuse is filed under, and how to reset it.
  struct Origin {
    ProgramSource source;
    UniformValues initialUniforms;
  };

  // Takes a linked program; the uniform inventory is read from it here, so the
  // program's context must be current. `origin` is given for a program that
  // may be kept for reuse when the object is freed.
  Shader(GLuint program, Platform::GLContextRef madeIn, std::optional<Origin> origin = std::nullopt);

  bool Bind() override;
  bool SetInt1(const char* uniform, int value) override;
  bool SetInt2(const char* uniform, int a, int b) override;
  bool SetInt3(const char* uniform, int a, int b, int c) override;
  bool SetInt4(const char* uniform, int a, int b, int c, int d) override;
  bool SetFloat1(const char* uniform, float value) override;
  bool SetFloat2(const char* uniform, float a, float b) override;
  bool SetFloat3(const char* uniform, float a, float b, float c) override;
  bool SetFloat4(const char* uniform, float a, float b, float c, float d) override;
  bool SetMatrix2(const char* uniform, const float* values) override;
  bool SetMatrix3(const char* uniform, const float* values) override;
  bool SetMatrix4(const char* uniform, const float* values) override;
  bool SetTexture(const char* uniform, IGLTexture* texture) override;
  int GetUniformNames(char (*names)[kUniformNameSize]) override;
  unsigned int GetProgramName() override { return m_program; }
  void Unbind() override;
  bool IsValid() override { return m_program != 0; }

  Platform::GLContextRef MadeIn() const { return m_madeIn; }

  // Deletes the program; a context of its share group must be current.
  void DeleteProgram();
  // Gives the program and its origin up for reuse, leaving the object without
  // a program; false (and nothing given up) when it has no origin.
  bool GiveUpProgram(PooledProgram* program, ProgramSource* source);

 private:
  // Runs `set` with the program in use at `uniform`'s location; false when the
  // uniform is missing or GL raises an error.
  template <typename SetFunction>
  bool SetUniform(const char* uniform, SetFunction set);

  GLuint m_program;
  const Platform::GLContextRef m_madeIn;
  std::vector<std::string> m_uniformNames;  // active uniforms, without built-ins
  std::map<std::string, GLint> m_textureUnits;
  std::optional<Origin> m_origin;
};

// Deletes a program name, first taking it out of use if it is the current one
// (a program in use would outlive its deletion).
void DeleteProgramName(GLuint program);

}  // namespace ZoetraGL
