#include "Tools/PngIO.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Tools/PendingFile.h"

namespace Tools {

namespace {

// What the libpng callbacks need: the error text of a failed call.
struct PngErrors {
  char text[256] = {};
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  if (errors) std::snprintf(errors->text, sizeof errors->text, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

constexpr size_t kPngSignatureSize = 8;

struct FileCloser {
  void operator()(FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The header facts the reader needs after its transforms are set.
struct PngLayout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  size_t rowBytes = 0;
};

// The libpng steps run between setjmp and a possible longjmp; these functions
// hold no object with a destructor, so the jump skips nothing.
bool ReadHeader(png_structp png, png_infop info, FILE* file, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  }
  png_set_bgr(png);
  if (depth == 16) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->bitDepth = png_get_bit_depth(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

// A libpng read structure with its information, destroyed with the object.
struct PngReading {
  PngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~PngReading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// What the chunks of a PNG file tell before any pixel is decoded.
struct PngChunks {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitsPerPixel = 0;  // of the stored samples
  uint64_t dataBytes = 0;  // compressed picture data: the lengths of all IDAT chunks
};

uint32_t BigEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Reads the header chunk (IHDR, first after the signature) into `chunks`.
std::string ReadImageHeader(FILE* file, uint32_t length, PngChunks& chunks) {
  unsigned char header[13];
  if (length != sizeof header || std::fread(header, 1, sizeof header, file) != sizeof header) {
    return "its header is damaged";
  }
  static const int kSamples[7] = {1, 0, 3, 1, 2, 0, 4};  // per pixel, by colour type
  const int depth = header[8], colorType = header[9];
  chunks.width = BigEndian32(header);
  chunks.height = BigEndian32(header + 4);
  chunks.bitsPerPixel = colorType < 7 ? kSamples[colorType] * depth : 0;
  if (chunks.width == 0 || chunks.height == 0 || chunks.bitsPerPixel == 0 || depth > 16) {
    return "its header is damaged";
  }
  return std::string();
}

// Walks the chunks from the signature to the end chunk, reading the header
// and adding up the picture data; why the file cannot be decoded, or empty.
std::string ScanChunks(FILE* file, PngChunks& chunks) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return std::strerror(errno);
  const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
  uint64_t offset = kPngSignatureSize;
  for (bool first = true;; first = false) {
    unsigned char head[8];
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8) {
      return "the file is truncated";
    }
    const uint32_t length = BigEndian32(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    offset += 12 + static_cast<uint64_t>(length);  // length, type, data, CRC
    if (offset > fileSize) return "the file is truncated";
    if (first != (type == "IHDR")) return "its header is damaged";
    if (first) {
      const std::string problem = ReadImageHeader(file, length, chunks);
      if (!problem.empty()) return problem;
    }
    if (type == "IDAT") chunks.dataBytes += length;
    if (type == "IEND") return std::string();
  }
}

// Why a picture with these chunks is not decoded: larger than the host
// takes, or more pixels than its compressed data can hold; empty when none.
std::string SizeProblem(const PngChunks& chunks) {
  const std::string size = std::to_string(chunks.width) + "x" + std::to_string(chunks.height);
  const uint64_t pixels = static_cast<uint64_t>(chunks.width) * chunks.height;
  if (chunks.width > kMaxPictureSide || chunks.height > kMaxPictureSide || pixels > kMaxPicturePixels) {
    return "its " + size + " pixels are more than the largest picture taken (" + std::to_string(kMaxPictureSide) +
           " on a side, " + std::to_string(kMaxPicturePixels) + " in all)";
  }
  // Deflate makes at most 1032 bytes of one: a run of 258 bytes costs two bits.
  const uint64_t sampleBytes = pixels * static_cast<uint64_t>(chunks.bitsPerPixel) / 8;
  if (chunks.dataBytes * 1032 < sampleBytes) {
    return "its " + std::to_string(chunks.dataBytes) + " bytes of picture data cannot hold " + size + " pixels";
  }
  return std::string();
}

// libpng's reason for a failed read in the user's terms.
std::string DecodeProblem(const std::string& reason) {
  if (reason == "Read Error") return "the file is truncated";
  if (reason.find("memory") != std::string::npos) return "not enough memory";
  if (reason == "Not enough image data") return "the picture data is incomplete";
  return "the picture data is damaged (" + reason + ")";
}

// The pixels of a file whose chunks passed the checks, as 8-bit or float B, G, R, A.
std::string DecodePixels(FILE* file, Picture& picture) {
  PngReading reading;
  if (!reading.info) return "not enough memory";
  png_set_user_limits(reading.png, kMaxPictureSide, kMaxPictureSide);
  PngLayout layout;
  if (!ReadHeader(reading.png, reading.info, file, &layout)) return DecodeProblem(reading.errors.text);
  const bool wide = layout.bitDepth == 16;
  if (layout.rowBytes != static_cast<size_t>(layout.width) * (wide ? 8 : 4)) return "unexpected pixel layout";
  std::vector<uint8_t> pixels(layout.rowBytes * layout.height);
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = pixels.data() + y * layout.rowBytes;
  if (!ReadRows(reading.png, reading.info, rows.data())) return DecodeProblem(reading.errors.text);
  Picture result(static_cast<int>(layout.width), static_cast<int>(layout.height), wide);
  if (wide) {
    auto* dst = reinterpret_cast<float*>(result.Data());
    const size_t count = static_cast<size_t>(layout.width) * layout.height * 4;
    for (size_t i = 0; i < count; ++i) {
      uint16_t value;
      std::memcpy(&value, pixels.data() + 2 * i, sizeof value);
      dst[i] = value / 65535.0f;
    }
  } else {
    std::memcpy(result.Data(), pixels.data(), pixels.size());
  }
  picture = std::move(result);
  return std::string();
}

bool WriteRows(png_structp png, png_infop info, FILE* file, png_uint_32 width, png_uint_32 height, int depth,
               png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  if (depth == 16) png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool HasPngExtension(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

Status ReadPng(const std::string& path, Picture& picture) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return Status::Error("cannot read " + path + ": " + std::strerror(errno));
  unsigned char signature[kPngSignatureSize] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return Status::Error("cannot read " + path + ": not a PNG file");
  }
  PngChunks chunks;
  std::string problem = ScanChunks(file.get(), chunks);
  if (problem.empty()) problem = SizeProblem(chunks);
  if (problem.empty()) {
    std::rewind(file.get());
    try {
      problem = DecodePixels(file.get(), picture);
    } catch (const std::bad_alloc&) {
      problem = "not enough memory";
    }
  }
  if (problem == "not enough memory") {
    problem += " for its " + std::to_string(chunks.width) + "x" + std::to_string(chunks.height) + " pixels";
  }
  return problem.empty() ? Status::Ok() : Status::Error("cannot read " + path + ": " + problem);
}

Status WritePng(const std::string& path, const Picture& picture) {
  if (picture.Empty()) return Status::Error("cannot write " + path + ": the picture is empty");
  const bool wide = picture.IsFloat();
  const size_t rowBytes = static_cast<size_t>(picture.Width()) * (wide ? 8 : 4);
  std::vector<uint8_t> pixels;
  if (wide) {
    pixels.resize(rowBytes * picture.Height());
    const auto* src = reinterpret_cast<const float*>(picture.Data());
    const size_t count = static_cast<size_t>(picture.Width()) * picture.Height() * 4;
    for (size_t i = 0; i < count; ++i) {
      const auto value = static_cast<uint16_t>(std::lround(std::clamp(src[i], 0.0f, 1.0f) * 65535.0f));
      std::memcpy(pixels.data() + 2 * i, &value, sizeof value);
    }
  }
  const uint8_t* base = wide ? pixels.data() : picture.Data();
  std::vector<png_bytep> rows(picture.Height());
  for (int y = 0; y < picture.Height(); ++y) rows[y] = const_cast<png_bytep>(base + y * rowBytes);

  PendingFile output(path);
  FilePtr file(std::fopen(output.TempPath().c_str(), "wbx"));
  if (!file) return Status::Error("cannot write " + path + ": " + std::strerror(errno));
  PngErrors errors;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return Status::Error("cannot write " + path + ": out of memory");
  }
  const bool written = WriteRows(png, info, file.get(), static_cast<png_uint_32>(picture.Width()),
                                 static_cast<png_uint_32>(picture.Height()), wide ? 16 : 8, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!written) return Status::Error("cannot write " + path + ": " + errors.text);
  const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  if (std::fclose(file.release()) != 0 || !flushed) {
    return Status::Error("cannot write " + path + ": " + std::strerror(errno));
  }
  return output.Commit();
}

}  // namespace Tools
