#include "Plugins/TransitionsAE/PictureStride.h"

#include <climits>
#include <cstdint>

namespace TransitionsAE {

std::optional<PictureLayout> LayoutPicture(int width, int height, int bytesPerPixel) {
  if (width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > 16) return std::nullopt;
  const int64_t alignment = (bytesPerPixel + 3) & ~3;
  int64_t stride = static_cast<int64_t>(width) * bytesPerPixel;
  if (stride % alignment != 0) stride += alignment - stride % alignment;
  if (stride > INT_MAX) return std::nullopt;
  size_t byteCount = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(stride), static_cast<size_t>(height), &byteCount)) {
    return std::nullopt;
  }
  return PictureLayout{static_cast<int>(stride), byteCount};
}

}  // namespace TransitionsAE
