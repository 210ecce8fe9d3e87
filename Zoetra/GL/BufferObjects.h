// GL buffer and query objects of the resource manager (IGLBuffer,
// IGLQueryObject). Each wraps one GL name made by the manager; the manager
// deletes the name in its context before the last reference goes.
#pragma once

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "Platform/GLContext.h"
#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {

class Buffer : public ComObject<IGLBuffer> {
 public:
  Buffer(GLuint name, int size, Platform::GLContextRef madeIn);

  unsigned int GetBufferName() override { return m_name; }
  bool IsValid() override { return m_name != 0; }

  int Size() const { return m_size; }
  Platform::GLContextRef MadeIn() const { return m_madeIn; }
  // Deletes the GL buffer; a context of its share group must be current.
  void DeleteBuffer();

 private:
  GLuint m_name;
  const int m_size;
  const Platform::GLContextRef m_madeIn;
};

class QueryObject : public ComObject<IGLQueryObject> {
 public:
  QueryObject(GLuint name, Platform::GLContextRef madeIn);

  unsigned int GetQueryName() override { return m_name; }
  bool IsValid() override { return m_name != 0; }

  Platform::GLContextRef MadeIn() const { return m_madeIn; }
  // Deletes the GL query; its context must be current (queries are not shared).
  void DeleteQuery();

 private:
  GLuint m_name;
  const Platform::GLContextRef m_madeIn;
};

}  // namespace ZoetraGL
