// QXMemoryBuffer: an owned run of bytes (a plain structure: data, then size).
//
// The buffer owns its array; copies are deep. Allocation failures leave it
// empty (null/0), never half-filled.
#pragma once

#include <cstddef>
#include <string>

struct QXMemoryBuffer {
  unsigned char* data = nullptr;
  size_t size = 0;

  QXMemoryBuffer() = default;
  QXMemoryBuffer(const QXMemoryBuffer& other);
  QXMemoryBuffer(QXMemoryBuffer&& other) noexcept;
  QXMemoryBuffer& operator=(const QXMemoryBuffer& other);
  QXMemoryBuffer& operator=(QXMemoryBuffer&& other) noexcept;
  ~QXMemoryBuffer();

  // A fresh array of n bytes with undefined contents (n == 0: empty).
  void init(size_t n);
  // A copy of the n bytes at src (null src or n == 0: empty).
  void init(const void* src, size_t n);

  // Empty buffers order first; otherwise the bytes compare as signed 8-bit
  // values, and on a common prefix the shorter buffer orders first. Maps keyed
  // by buffers use this order.
  bool operator<(const QXMemoryBuffer& other) const;

  // A readable dump of the first maxItems bytes as signed values, e.g.
  // "[   ,   1,  -1]" (a zero prints as blanks only).
  std::string ShowContent(size_t maxItems) const;
};
