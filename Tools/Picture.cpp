#include "Tools/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Tools {

Picture::Picture(int width, int height, bool floating)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_float(floating),
      m_pixels(static_cast<size_t>(m_width) * m_height * Depth(), 0) {}

Picture::Picture(Picture&& other) noexcept
    : m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)),
      m_float(std::exchange(other.m_float, false)),
      m_pixels(std::move(other.m_pixels)) {
  other.m_pixels.clear();
}

Picture& Picture::operator=(Picture&& other) noexcept {
  if (this != &other) {
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_float = std::exchange(other.m_float, false);
    m_pixels = std::move(other.m_pixels);
    other.m_pixels.clear();
  }
  return *this;
}

FrameParams Picture::Frame() {
  FrameParams frame{};
  frame.buffer = m_pixels.empty() ? nullptr : m_pixels.data();
  frame.width = m_width;
  frame.height = m_height;
  frame.span = Span();
  frame.depth = Depth();
  frame.format = Format();
  return frame;
}

float Picture::Channel(int x, int y, int c) const {
  const uint8_t* pixel = Row(y) + static_cast<size_t>(x) * Depth();
  if (!m_float) return pixel[c] / 255.0f;
  float value;
  std::memcpy(&value, pixel + 4 * c, sizeof value);
  return value;
}

Picture Picture::Converted(bool floating) const {
  if (floating == m_float) return *this;
  Picture result(m_width, m_height, floating);
  const size_t count = static_cast<size_t>(m_width) * m_height * 4;
  if (floating) {
    auto* dst = reinterpret_cast<float*>(result.m_pixels.data());
    for (size_t i = 0; i < count; ++i) dst[i] = m_pixels[i] / 255.0f;
  } else {
    const auto* src = reinterpret_cast<const float*>(m_pixels.data());
    for (size_t i = 0; i < count; ++i) {
      result.m_pixels[i] = static_cast<uint8_t>(std::lround(std::clamp(src[i], 0.0f, 1.0f) * 255.0f));
    }
  }
  return result;
}

}  // namespace Tools
