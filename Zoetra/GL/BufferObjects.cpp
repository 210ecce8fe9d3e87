#include "Zoetra/GL/BufferObjects.h"

namespace ZoetraGL {

Buffer::Buffer(GLuint name, int size, Platform::GLContextRef madeIn) : name_(name), size_(size), madeIn_(madeIn) {
  AnswerInterface(IID_GLBuffer, static_cast<IGLBuffer*>(this));
}

void Buffer::DeleteBuffer() {
  if (name_ != 0) glDeleteBuffers(1, &name_);
  name_ = 0;
}

QueryObject::QueryObject(GLuint name, Platform::GLContextRef madeIn) : name_(name), madeIn_(madeIn) {
  AnswerInterface(IID_GLQueryObject, static_cast<IGLQueryObject*>(this));
}

void QueryObject::DeleteQuery() {
  if (name_ != 0) glDeleteQueries(1, &name_);
  name_ = 0;
}

}  // namespace ZoetraGL
