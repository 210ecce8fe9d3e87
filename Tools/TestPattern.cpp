#include "Tools/TestPattern.h"

#include <algorithm>
#include <cmath>

namespace Tools {

namespace {

// Seven colour bars (B, G, R) across the top two thirds, a grey ramp below.
void DrawBars(Picture& picture) {
  static constexpr uint8_t kBars[7][3] = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0}, {0, 192, 0},
                                          {192, 0, 192},   {0, 0, 192},   {192, 0, 0}};
  const int width = picture.Width(), height = picture.Height();
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = row + x * 4;
      if (y < height * 2 / 3) {
        const uint8_t* bar = kBars[std::min(6, x * 7 / width)];
        pixel[0] = bar[0], pixel[1] = bar[1], pixel[2] = bar[2];
      } else {
        pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      }
      pixel[3] = 255;
    }
  }
}

// Warm concentric rings around the centre on a dark blue ground.
void DrawRings(Picture& picture) {
  const int width = picture.Width(), height = picture.Height();
  const double cx = width / 2.0, cy = height / 2.0, scale = std::max(1, std::min(width, height)) / 12.0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / scale;
      const double wave = 0.5 + 0.5 * std::cos(distance * 3.14159265358979);
      uint8_t* pixel = row + x * 4;
      pixel[0] = static_cast<uint8_t>(90 + 60 * (1 - wave));
      pixel[1] = static_cast<uint8_t>(40 + 150 * wave);
      pixel[2] = static_cast<uint8_t>(30 + 220 * wave);
      pixel[3] = 255;
    }
  }
}

}  // namespace

Picture DrawPattern(PatternKind kind, int width, int height) {
  Picture picture(width, height, false);
  if (kind == PatternKind::kBars) DrawBars(picture);
  else DrawRings(picture);
  return picture;
}

}  // namespace Tools
