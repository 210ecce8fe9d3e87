// PNG pictures and clip frames for fxhost render, read and written the way
// the transitions command does (Tools/PngIO, Tools/ClipIO), converted to and
// from the host's ARGB layout.
#pragma once

#include <string>

#include "Hosts/FxPlug/HostPicture.h"
#include "Tools/Picture.h"

namespace FxEmulation {

// The host's picture of a B, G, R, A picture, float when `floating` or when it is float already.
HostPicture HostPictureOf(const Tools::Picture& picture, bool floating = false);
// The B, G, R, A picture of the host's, float when `floating`.
Tools::Picture ToolsPictureOf(const HostPicture& picture, bool floating);

// Reads a PNG file, into float channels when `floating` or when the file is deep.
bool ReadPicture(const std::string& path, HostPicture* picture, std::string* error, bool floating = false);
// Writes float channels when `floating`; replaces the file only once it is complete.
bool WritePicture(const std::string& path, const HostPicture& picture, std::string* error, bool floating);

}  // namespace FxEmulation
