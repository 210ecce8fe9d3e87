// The values of every uniform of a linked program, read at one moment and
// written back later.
//
// A program kept for reuse is handed out with its uniforms as they were right
// after linking, so that no value a previous user set is seen by the next.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {

// Calls `visit` with the name (as GL reports it, arrays as "name[0]"), array
// size and type of every active uniform of `program`, built-ins included.
void ForEachActiveUniform(GLuint program,
                          const std::function<void(const std::string& name, GLint size, GLenum type)>& visit);

class UniformValues {
 public:
  // Reads every active uniform of `program` (the program's context must be
  // current). False when a uniform has a type this class cannot write back;
  // the snapshot is then unusable.
  bool Read(GLuint program);
  // Writes the values read back into `program`, leaving the caller's program
  // in use afterwards.
  void Restore(GLuint program) const;

 private:
  struct Value {
    GLint location;
    GLenum type;
    float floats[16];
    GLint ints[4];
  };
  std::vector<Value> m_values;
};

}  // namespace ZoetraGL
