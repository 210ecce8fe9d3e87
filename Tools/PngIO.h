// Reading and writing PNG pictures with libpng. Any PNG colour type is read
// (grey, palette, with or without alpha); 8-bit files become 8-bit pictures,
// 16-bit files become float pictures. Float pictures are written as 16-bit
// RGBA, 8-bit pictures as 8-bit RGBA. Writing goes through a temporary file
// that replaces the target only once it is complete.
#pragma once

#include <string>

#include "Tools/Picture.h"
#include "Tools/Status.h"

namespace Tools {

// Whether `path` names a PNG file by its extension (case-insensitive).
bool HasPngExtension(const std::string& path);

Status ReadPng(const std::string& path, Picture& picture);
Status WritePng(const std::string& path, const Picture& picture);

}  // namespace Tools
