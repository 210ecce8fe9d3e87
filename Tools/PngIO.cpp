#include "Tools/PngIO.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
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

// The largest picture the host accepts: 32768 pixels on a side.
constexpr png_uint_32 kMaxSide = 32768;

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
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return Status::Error("cannot read " + path + ": not a PNG file");
  }
  std::rewind(file.get());

  PngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Status::Error("cannot read " + path + ": out of memory");
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  PngLayout layout;
  Status status = Status::Ok();
  if (!ReadHeader(png, info, file.get(), &layout)) {
    status = Status::Error("cannot read " + path + ": " + errors.text);
  } else {
    const bool wide = layout.bitDepth == 16;
    std::vector<uint8_t> pixels(layout.rowBytes * layout.height);
    std::vector<png_bytep> rows(layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = pixels.data() + y * layout.rowBytes;
    if (layout.rowBytes != static_cast<size_t>(layout.width) * (wide ? 8 : 4)) {
      status = Status::Error("cannot read " + path + ": unexpected pixel layout");
    } else if (!ReadRows(png, info, rows.data())) {
      status = Status::Error("cannot read " + path + ": " + errors.text);
    } else {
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
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return status;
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
