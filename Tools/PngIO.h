// Reading and writing PNG pictures with libpng. Any PNG colour type is read
// (grey, palette, with or without alpha); 8-bit files become 8-bit pictures,
// 16-bit files become float pictures. Float pictures are written as 16-bit
// RGBA, 8-bit pictures as 8-bit RGBA. Writing goes through a temporary file
// that replaces the target only once it is complete.
#pragma once

#include <cstdint>
#include <string>

#include "Tools/Picture.h"
#include "Tools/Status.h"

namespace Tools {

// The largest picture read: at most 32768 pixels on a side and 2^27
// (134217728) pixels in all, such as 16384 x 8192. Before any pixel memory is
// taken, a file is also refused when its compressed picture data is too short
// for the size its header claims (deflate packs at most 1032 bytes into one).
constexpr uint32_t kMaxPictureSide = 32768;
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 27;

// Whether `path` names a PNG file by its extension (case-insensitive).
bool HasPngExtension(const std::string& path);

// Reads a picture; every failure is one line naming the file and what is
// wrong with it (not a PNG file, truncated, damaged, too large, not enough
// memory).
Status ReadPng(const std::string& path, Picture& picture);
Status WritePng(const std::string& path, const Picture& picture);

}  // namespace Tools
