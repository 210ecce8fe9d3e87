// The row layout of a picture the plug-in allocates for an effect.
#pragma once

#include <cstddef>
#include <optional>

namespace TransitionsAE {

struct PictureLayout {
  int rowBytes;      // bytes from one row to the next
  size_t byteCount;  // height rows of rowBytes
};

// Rows of width pixels of bytesPerPixel bytes, each raised to the next
// multiple of the alignment (bytesPerPixel + 3 with its two low bits
// cleared). Nothing unless width and height are positive, bytesPerPixel is 1
// to 16 and the sizes fit.
std::optional<PictureLayout> LayoutPicture(int width, int height, int bytesPerPixel);

}  // namespace TransitionsAE
