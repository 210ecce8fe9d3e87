#include "Common/QXMemoryBuffer.h"

#include <cstdio>
#include <cstring>
#include <new>

QXMemoryBuffer::QXMemoryBuffer(const QXMemoryBuffer& other) {
  init(other.data, other.size);
}

QXMemoryBuffer::QXMemoryBuffer(QXMemoryBuffer&& other) noexcept : data(other.data), size(other.size) {
  other.data = nullptr;
  other.size = 0;
}

QXMemoryBuffer& QXMemoryBuffer::operator=(const QXMemoryBuffer& other) {
  if (this != &other) init(other.data, other.size);
  return *this;
}

QXMemoryBuffer& QXMemoryBuffer::operator=(QXMemoryBuffer&& other) noexcept {
  if (this != &other) {
    delete[] data;
    data = other.data;
    size = other.size;
    other.data = nullptr;
    other.size = 0;
  }
  return *this;
}

QXMemoryBuffer::~QXMemoryBuffer() {
  delete[] data;
}

void QXMemoryBuffer::init(size_t n) {
  delete[] data;
  data = n != 0 ? new (std::nothrow) unsigned char[n] : nullptr;
  size = data != nullptr ? n : 0;
}

void QXMemoryBuffer::init(const void* src, size_t n) {
  // Filled before the old array is freed, so src may point into this buffer.
  unsigned char* copy = src != nullptr && n != 0 ? new (std::nothrow) unsigned char[n] : nullptr;
  if (copy != nullptr) std::memcpy(copy, src, n);
  delete[] data;
  data = copy;
  size = copy != nullptr ? n : 0;
}

bool QXMemoryBuffer::operator<(const QXMemoryBuffer& other) const {
  if (size == 0) return other.size != 0;
  if (other.size == 0) return false;
  const size_t common = size < other.size ? size : other.size;
  for (size_t i = 0; i < common; ++i) {
    const auto a = static_cast<signed char>(data[i]);
    const auto b = static_cast<signed char>(other.data[i]);
    if (a != b) return a < b;
  }
  return size < other.size;
}

std::string QXMemoryBuffer::ShowContent(size_t maxItems) const {
  const size_t n = size < maxItems ? size : maxItems;
  std::string text = "[";
  char item[16];
  for (size_t i = 0; i < n; ++i) {
    const int value = static_cast<signed char>(data[i]);
    std::snprintf(item, sizeof item, i + 1 < n ? "%3.d, " : "%3.d]", value);
    text += item;
  }
  return text;
}
