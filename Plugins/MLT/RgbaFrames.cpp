#include "Plugins/MLT/RgbaFrames.h"

#include <cstddef>

namespace MltPlugin {

namespace {

// Swaps the first and third byte of each four-byte pixel of one row: RGBA and
// BGRA are each other's reversal in that respect.
void SwapRedBlue(const uint8_t* from, uint8_t* to, int width) {
  for (int x = 0; x < width; ++x, from += 4, to += 4) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = from[3];
  }
}

}  // namespace

Tools::Picture PictureFromRgba(const uint8_t* rgba, int width, int height) {
  Tools::Picture picture(width, height, false);
  for (int y = 0; y < height; ++y) SwapRedBlue(rgba + static_cast<size_t>(y) * width * 4, picture.Row(y), width);
  return picture;
}

void PictureToRgba(const Tools::Picture& picture, uint8_t* rgba) {
  const int width = picture.Width();
  for (int y = 0; y < picture.Height(); ++y) {
    SwapRedBlue(picture.Row(y), rgba + static_cast<size_t>(y) * width * 4, width);
  }
}

}  // namespace MltPlugin
