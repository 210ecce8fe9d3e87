// The command's PNG reader on any file: a picture within the size limits, or
// one line saying what is wrong with the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tools/PngIO.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Fuzz::WriteScratchFile("input.png", data, size);
  Tools::Picture picture;
  const Tools::Status status = Tools::ReadPng(path, picture);
  Fuzz::Require(status.message().find('\n') == std::string::npos, "a message is one line");
  if (status.ok()) {
    const uint64_t pixels = static_cast<uint64_t>(picture.Width()) * static_cast<uint64_t>(picture.Height());
    Fuzz::Require(!picture.Empty() && pixels <= Tools::kMaxPicturePixels, "a picture read is within the limits");
  }
  return 0;
}
