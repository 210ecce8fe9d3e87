// PNG pictures for fxhost render, read and written the way the transitions
// command does (Tools/PngIO), converted to and from the host's ARGB layout.
#pragma once

#include <string>

#include "Hosts/FxPlug/HostPicture.h"

namespace FxEmulation {

bool ReadPicture(const std::string& path, HostPicture* picture, std::string* error);
// Replaces the file only once it is complete.
bool WritePicture(const std::string& path, const HostPicture& picture, std::string* error);

}  // namespace FxEmulation
