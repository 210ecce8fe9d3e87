#include "Tools/ContactSheet.h"

#include <algorithm>
#include <cmath>

#include "Tools/PngIO.h"

namespace Tools {

namespace {

constexpr int kGap = 4;
constexpr float kGround = 0.12f;  // grey level of the sheet behind the tiles

// `frame` shrunk to `width` x `height` by averaging the source pixels of each
// tile pixel; 8-bit.
Picture Shrink(const Picture& frame, int width, int height) {
  Picture tile(width, height, false);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * frame.Height() / height, y1 = std::max(y0 + 1, (y + 1) * frame.Height() / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * frame.Width() / width, x1 = std::max(x0 + 1, (x + 1) * frame.Width() / width);
      float sum[4] = {};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          for (int c = 0; c < 4; ++c) sum[c] += frame.Channel(sx, sy, c);
        }
      }
      const float count = static_cast<float>((y1 - y0) * (x1 - x0));
      uint8_t* pixel = tile.Row(y) + x * 4;
      for (int c = 0; c < 4; ++c) {
        pixel[c] = static_cast<uint8_t>(std::lround(std::clamp(sum[c] / count, 0.0f, 1.0f) * 255.0f));
      }
    }
  }
  return tile;
}

}  // namespace

void ContactSheet::Add(const Picture& frame) {
  if (frame.Empty()) return;
  const int width = std::min(frame.Width(), m_maxTileWidth);
  const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(frame.Height()) * width / frame.Width())));
  m_tiles.push_back(Shrink(frame, width, height));
}

Picture ContactSheet::Compose() const {
  if (m_tiles.empty()) return Picture();
  const int count = Count();
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const int rows = (count + columns - 1) / columns;
  int cellWidth = 0, cellHeight = 0;
  for (const Picture& tile : m_tiles) {
    cellWidth = std::max(cellWidth, tile.Width());
    cellHeight = std::max(cellHeight, tile.Height());
  }
  Picture sheet(columns * cellWidth + (columns + 1) * kGap, rows * cellHeight + (rows + 1) * kGap, false);
  const auto ground = static_cast<uint8_t>(std::lround(kGround * 255));
  for (int y = 0; y < sheet.Height(); ++y) {
    uint8_t* row = sheet.Row(y);
    for (int x = 0; x < sheet.Width(); ++x) {
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = ground;
      row[x * 4 + 3] = 255;
    }
  }
  for (int i = 0; i < count; ++i) {
    const Picture& tile = m_tiles[i];
    const int left = kGap + (i % columns) * (cellWidth + kGap);
    const int top = kGap + (i / columns) * (cellHeight + kGap);
    for (int y = 0; y < tile.Height(); ++y) {
      const uint8_t* src = tile.Row(y);
      uint8_t* dst = sheet.Row(top + y) + left * 4;
      for (int x = 0; x < tile.Width(); ++x) {
        const int alpha = src[x * 4 + 3];
        for (int c = 0; c < 3; ++c) {
          dst[x * 4 + c] = static_cast<uint8_t>((src[x * 4 + c] * alpha + ground * (255 - alpha) + 127) / 255);
        }
      }
    }
  }
  return sheet;
}

Status ContactSheet::Write(const std::string& path) const {
  if (m_tiles.empty()) return Status::Error("no frames for the contact sheet " + path);
  return WritePng(path, Compose());
}

}  // namespace Tools
