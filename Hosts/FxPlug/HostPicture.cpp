/*
 * Converts between HostPicture and HostBitmap, the plug-in-facing copy in an editor's layout. Make
 * copies the rows, flipping them when the layout is bottom first, then converts float pixels to
 * R4FL in place. Read undoes these steps in reverse and finally unpremultiplies. PictureFromRows
 * and Unpremultiply are also used by HostTexture.
 */
#include "Hosts/FxPlug/HostPicture.h"

#include <cstring>

#include "Zoetra/FrameOps.h"
#include "Zoetra/PixelKernels.h"

namespace FxEmulation {
namespace {

// Copies the rows of `from` into `to` (same size), reversing their order when asked.
void CopyRows(const uint8_t* from, uint8_t* to, int rows, size_t rowBytes, bool reverse) {
  for (int row = 0; row < rows; ++row) {
    // Reversing maps each row to its mirror: with 4 rows, source row 1 lands at row 2. The same
    // call therefore both flips and unflips.
    const int target = reverse ? rows - 1 - row : row;
    std::memcpy(to + static_cast<size_t>(target) * rowBytes, from + static_cast<size_t>(row) * rowBytes, rowBytes);
  }
}

}  // namespace

HostPicture BlankPicture(int width, int height, bool floating) {
  HostPicture picture;
  picture.width = width;
  picture.height = height;
  picture.floating = floating;
  // The buffer is zero-filled at height × RowBytes bytes; for example, a 2x2 float picture takes 2
  // × 32 = 64 bytes.
  picture.pixels.assign(static_cast<size_t>(picture.RowBytes()) * static_cast<size_t>(height), 0);
  return picture;
}

HostPicture PictureFromRows(const uint8_t* rows, int width, int height, bool floating, bool bottomFirst) {
  HostPicture picture = BlankPicture(width, height, floating);
  CopyRows(rows, picture.pixels.data(), height, static_cast<size_t>(picture.RowBytes()), bottomFirst);
  return picture;
}

void Unpremultiply(HostPicture* picture) {
  FrameParams frame{};
  frame.buffer = picture->pixels.data();
  frame.width = picture->width;
  frame.height = picture->height;
  frame.span = picture->RowBytes();
  frame.depth = picture->BytesPerPixel();
  // Describes the picture to Zoetra's kernel as a frame: float pictures as kPixelFormatARGB32 with
  // 16-byte pixels, 8-bit pictures as kPixelFormatARGB8 with 4-byte pixels.
  frame.format = picture->floating ? kPixelFormatARGB32 : kPixelFormatARGB8;
  frame.premultAlpha = true;
  Zoetra::Unpremultiply(frame);
}

HostBitmap::HostBitmap(const FxImageInfo& info, std::vector<uint8_t> pixels, int rowBytes, bool bottomFirst)
    : FxBitmap(info, nullptr, rowBytes), m_pixels(std::move(pixels)), m_bottomFirst(bottomFirst) {
  // The FxBitmap base is constructed before m_pixels exists, so its data pointer is set only once
  // the member holds the pixels.
  SetData(m_pixels.data());
}

std::shared_ptr<HostBitmap> HostBitmap::Make(const HostPicture& picture, ImageLayout layout) {
  FxImageInfo info;
  info.width = picture.width;
  info.height = picture.height;
  info.depth = picture.floating ? 32 : 8;
  // Only float pictures take the R4FL format; 8-bit ones stay A, R, G, B even when the layout asks
  // for R4FL, and 0 leaves the default format.
  info.pixelFormat = layout.r4fl && picture.floating ? kFxPixelFormat_R4FL : 0;
  info.isPremultiplied = layout.premultiplied;
  std::vector<uint8_t> pixels(picture.pixels.size());
  CopyRows(picture.pixels.data(), pixels.data(), picture.height, static_cast<size_t>(picture.RowBytes()),
           layout.bottomFirst);
  if (info.pixelFormat == kFxPixelFormat_R4FL) {
    auto* floats = reinterpret_cast<float*>(pixels.data());
    // The conversion works per pixel over width × height pixels, so doing it after the row flip
    // gives the same result.
    Zoetra::Pixels::ARGBToR4FL(floats, floats, picture.width * picture.height);
  }
  return std::shared_ptr<HostBitmap>(new HostBitmap(info, std::move(pixels), picture.RowBytes(), layout.bottomFirst));
}

HostPicture HostBitmap::Read() const {
  // depth() > 8 recovers `floating` from the depth of 32 that Make set.
  HostPicture picture = PictureFromRows(m_pixels.data(), width(), height(), depth() > 8, m_bottomFirst);
  if (pixelFormat() == kFxPixelFormat_R4FL) {
    auto* floats = reinterpret_cast<float*>(picture.pixels.data());
    Zoetra::Pixels::R4FLToARGB(floats, floats, width() * height());
  }
  // Premultiplied output is divided back, so Read always returns straight alpha.
  if (isPremultiplied()) Unpremultiply(&picture);
  return picture;
}

}  // namespace FxEmulation
