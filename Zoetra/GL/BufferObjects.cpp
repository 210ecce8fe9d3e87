#include "Zoetra/GL/BufferObjects.h"

namespace ZoetraGL {

Buffer::Buffer(GLuint name, int size, Platform::GLContextRef madeIn) : m_name(name), m_size(size), m_madeIn(madeIn) {
  AnswerInterface(IID_GLBuffer, static_cast<IGLBuffer*>(this));
}

void Buffer::DeleteBuffer() {
  if (m_name != 0) glDeleteBuffers(1, &m_name);
  m_name = 0;
}

QueryObject::QueryObject(GLuint name, Platform::GLContextRef madeIn) : m_name(name), m_madeIn(madeIn) {
  AnswerInterface(IID_GLQueryObject, static_cast<IGLQueryObject*>(this));
}

void QueryObject::DeleteQuery() {
  if (m_name != 0) glDeleteQueries(1, &m_name);
  m_name = 0;
}

}  // namespace ZoetraGL
