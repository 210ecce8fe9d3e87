/*
 * Converts between Tools pictures, whose pixels are B, G, R, A, and host pictures, whose pixels
 * are A, R, G, B, by moving each channel to its mirrored slot, and reads or writes PNG files
 * through those conversions. Going to the host, the depth is changed before reordering; coming
 * back, reordering is done at the host depth and the depth is changed last.
 */
#include "Hosts/FxPlug/PictureFiles.h"

#include <cstring>

#include "Tools/Picture.h"
#include "Tools/PngIO.h"

namespace FxEmulation {
namespace {

// The channel order of a pixel: B, G, R, A in pictures; A, R, G, B in the host.
constexpr int kToHost[4] = {3, 2, 1, 0};

// Channel c of each pixel lands in slot kToHost[c]: with 1-byte channels, pixel 2's B at byte
// offset 8 goes to offset 11. channelBytes is 4 for float pictures, else 1.
void SwapOrder(const uint8_t* from, uint8_t* to, size_t pixels, int channelBytes) {
  for (size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < 4; ++c) {
      std::memcpy(to + (p * 4 + static_cast<size_t>(kToHost[c])) * channelBytes,
                  from + (p * 4 + static_cast<size_t>(c)) * channelBytes, static_cast<size_t>(channelBytes));
    }
  }
}

}  // namespace

HostPicture HostPictureOf(const Tools::Picture& picture, bool floating) {
  const Tools::Picture read = picture.Converted(floating || picture.IsFloat());
  HostPicture host = BlankPicture(read.Width(), read.Height(), read.IsFloat());
  SwapOrder(read.Data(), host.pixels.data(), static_cast<size_t>(read.Width()) * read.Height(), read.IsFloat() ? 4 : 1);
  return host;
}

Tools::Picture ToolsPictureOf(const HostPicture& picture, bool floating) {
  Tools::Picture written(picture.width, picture.height, picture.floating);
  // The order swap is its own inverse.
  SwapOrder(picture.pixels.data(), written.Data(), static_cast<size_t>(picture.width) * picture.height,
            picture.floating ? 4 : 1);
  return written.Converted(floating);
}

bool ReadPicture(const std::string& path, HostPicture* picture, std::string* error, bool floating) {
  Tools::Picture read;
  Tools::Status status = Tools::ReadPng(path, read);
  if (!status.ok()) {
    *error = status.message();
    return false;
  }
  *picture = HostPictureOf(read, floating);
  return true;
}

bool WritePicture(const std::string& path, const HostPicture& picture, std::string* error, bool floating) {
  Tools::Status status = Tools::WritePng(path, ToolsPictureOf(picture, floating));
  if (!status.ok()) *error = status.message();
  return status.ok();
}

}  // namespace FxEmulation
