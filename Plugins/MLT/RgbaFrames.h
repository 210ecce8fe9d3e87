// RgbaFrames: MLT's 8-bit RGBA images (R, G, B, A bytes per pixel, rows top
// to bottom without padding, straight alpha) to and from the pictures the
// effects take (B, G, R, A bytes).
#pragma once

#include <cstdint>

#include "Tools/Picture.h"

namespace MltPlugin {

// A picture holding the `width` x `height` RGBA image at `rgba`.
Tools::Picture PictureFromRgba(const uint8_t* rgba, int width, int height);

// Writes `picture` (8-bit) as RGBA into `rgba`, which holds its size.
void PictureToRgba(const Tools::Picture& picture, uint8_t* rgba);

}  // namespace MltPlugin
