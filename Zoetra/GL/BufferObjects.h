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

  unsigned int GetBufferName() override { return name_; }
  bool IsValid() override { return name_ != 0; }

  int Size() const { return size_; }
  Platform::GLContextRef MadeIn() const { return madeIn_; }
  // Deletes the GL buffer; a context of its share group must be current.
  void DeleteBuffer();

 private:
  GLuint name_;
  const int size_;
  const Platform::GLContextRef madeIn_;
};

class QueryObject : public ComObject<IGLQueryObject> {
 public:
  QueryObject(GLuint name, Platform::GLContextRef madeIn);

  unsigned int GetQueryName() override { return name_; }
  bool IsValid() override { return name_ != 0; }

  Platform::GLContextRef MadeIn() const { return madeIn_; }
  // Deletes the GL query; its context must be current (queries are not shared).
  void DeleteQuery();

 private:
  GLuint name_;
  const Platform::GLContextRef madeIn_;
};

}  // namespace ZoetraGL
