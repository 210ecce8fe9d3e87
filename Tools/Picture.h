// Picture: one frame in memory as the command-line host hands it to effects:
// B, G, R, A per pixel, 8-bit channels (kPixelFormatBGRA8) or 32-bit float
// channels 0..1 (kPixelFormatBGRA32), rows top to bottom, straight alpha.
// The picture owns its pixels; Frame() describes them without copying.
#pragma once

#include <cstdint>
#include <vector>

#include "Contract/EffectRecords.h"

namespace Tools {

class Picture {
 public:
  Picture() = default;
  // A transparent black picture.
  Picture(int width, int height, bool floating);
  Picture(const Picture&) = default;
  Picture& operator=(const Picture&) = default;
  // A moved-from picture is empty.
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool IsFloat() const { return m_float; }
  bool Empty() const { return m_width == 0 || m_height == 0; }
  int Depth() const { return m_float ? 16 : 4; }
  int Span() const { return m_width * Depth(); }
  PixelFormat Format() const { return m_float ? kPixelFormatBGRA32 : kPixelFormatBGRA8; }
  bool SameSize(const Picture& other) const { return m_width == other.m_width && m_height == other.m_height; }

  uint8_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * Span(); }
  const uint8_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * Span(); }
  uint8_t* Data() { return m_pixels.data(); }
  const uint8_t* Data() const { return m_pixels.data(); }
  size_t ByteSize() const { return m_pixels.size(); }

  // The record that names these pixels (top-down, straight alpha).
  FrameParams Frame();

  // Channel `c` (0 = B ... 3 = A) of pixel (x, y) as 0..1.
  float Channel(int x, int y, int c) const;
  // The same picture with the other channel width.
  Picture Converted(bool floating) const;

 private:
  int m_width = 0;
  int m_height = 0;
  bool m_float = false;
  std::vector<uint8_t> m_pixels;
};

}  // namespace Tools
