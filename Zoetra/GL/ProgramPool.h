// Linked programs kept for reuse after the shader objects that used them are
// freed.
//
// Hosts create effects afresh for every render, and compiling an effect's
// programs costs far more than the render itself on a software rasterizer.
// When a shader object is freed, its program is kept here, idle, under the
// context it was made in and the texts it was built from; the next request for
// the same texts in the same context takes it instead of compiling. An idle
// program belongs to no shader object and is handed to one at a time, with its
// uniforms put back to their values after linking. The resource manager owns
// the pool and deletes what it holds when the programs' context goes.
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/GLContext.h"
#include "Zoetra/GL/ShaderBuilder.h"
#include "Zoetra/GL/UniformValues.h"

namespace ZoetraGL {

// A program and the uniform values it had right after linking.
struct PooledProgram {
  GLuint program = 0;
  UniformValues initialUniforms;
};

class ProgramPool {
 public:
  // Takes an idle program built from `source` in `context`; false when there
  // is none. The caller resets its uniforms before use.
  bool Take(Platform::GLContextRef context, const ProgramSource& source, PooledProgram* program);
  // Keeps `program`, built from `source` in `context`, for later requests.
  void Keep(Platform::GLContextRef context, ProgramSource source, PooledProgram program);
  // Removes the programs kept for `context` (for all contexts with null) and
  // answers them with their contexts, for deletion.
  std::vector<std::pair<Platform::GLContextRef, GLuint>> Drain(Platform::GLContextRef context);

 private:
  using Key = std::pair<Platform::GLContextRef, ProgramSource>;

  std::mutex m_mutex;
  std::multimap<Key, PooledProgram> m_idle;
};

}  // namespace ZoetraGL
