// Pictures as the emulating host keeps them and hands them to a plug-in.
//
// A HostPicture is top row first, A, R, G, B per pixel, 8-bit channels or
// 32-bit float channels (0 to 1), straight alpha. A HostBitmap is the
// FxBitmap made of it in the editor's layout: rows bottom first in the
// editors whose images are flipped, float pixels in the R4FL layout (A, Y',
// Cb, Cr, host pixel format 5) when the host asks for it. The bitmap owns
// its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "HostSDK/FxPlug/FxImage.h"

namespace FxEmulation {

struct HostPicture {
  int width = 0;
  int height = 0;
  bool floating = false;
  std::vector<uint8_t> pixels;

  int BytesPerPixel() const { return floating ? 16 : 4; }
  int RowBytes() const { return width * BytesPerPixel(); }
  bool SameSize(const HostPicture& other) const { return width == other.width && height == other.height; }
};

// A picture of that size, every pixel zero.
HostPicture BlankPicture(int width, int height, bool floating);
// The picture whose rows `rows` holds (A, R, G, B pixels, rows bottom first when `bottomFirst`).
HostPicture PictureFromRows(const uint8_t* rows, int width, int height, bool floating, bool bottomFirst);

// How an editor lays out the images it hands to a plug-in.
struct ImageLayout {
  bool bottomFirst = true;     // rows bottom first
  bool r4fl = false;           // float bitmaps in the R4FL layout (8-bit ones stay A, R, G, B)
  bool premultiplied = false;  // the image is an output that receives premultiplied colour
};

// Divides the colour of every pixel by its alpha (pixels of alpha 0 keep their colour).
void Unpremultiply(HostPicture* picture);

class HostBitmap final : public FxBitmap {
 public:
  // The bitmap of `picture` in `layout`.
  static std::shared_ptr<HostBitmap> Make(const HostPicture& picture, ImageLayout layout);
  // The picture the bitmap holds now (straight alpha).
  HostPicture Read() const;

 private:
  HostBitmap(const FxImageInfo& info, std::vector<uint8_t> pixels, int rowBytes, bool bottomFirst);

  std::vector<uint8_t> m_pixels;  // in the bitmap's layout
  bool m_bottomFirst;
};

}  // namespace FxEmulation
