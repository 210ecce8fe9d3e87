// CFxTransitionsHostBase: debug dumps of the frames around an effect's CPU
// render, as BMP files in a folder under the user's cache folder. Nothing is
// written unless the environment variable CORVANE_FX_DUMP_FRAMES is set (to
// anything but "" or "0"); a dump that fails is reported on standard error
// and never changes the render's answer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/PreferenceFolders.h"
#include "Plugins/TransitionsFx/FxHostBase.h"

namespace {

constexpr char kDumpVariable[] = "CORVANE_FX_DUMP_FRAMES";
constexpr uint32_t kHeaderBytes = 54;

bool DumpsAsked() {
  const char* value = std::getenv(kDumpVariable);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// The dump folder, made when missing; empty when there is none.
std::string DumpFolder() {
  const std::string cache = Platform::UserCacheFolder();
  if (cache.empty()) return cache;
  const std::string folder = cache + "FxFrameDumps/";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error ? std::string() : folder;
}

void PutLittleEndian(std::vector<char>* bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The 14-byte file header and 40-byte info header of an uncompressed BMP.
std::vector<char> BmpHeader(int width, int height, int depth) {
  const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * static_cast<uint32_t>(depth);
  std::vector<char> header = {'B', 'M'};
  PutLittleEndian(&header, kHeaderBytes + imageBytes, 4);
  PutLittleEndian(&header, 0, 4);
  PutLittleEndian(&header, kHeaderBytes, 4);
  PutLittleEndian(&header, 40, 4);
  PutLittleEndian(&header, static_cast<uint32_t>(width), 4);
  PutLittleEndian(&header, static_cast<uint32_t>(height), 4);
  PutLittleEndian(&header, 1, 2);
  PutLittleEndian(&header, static_cast<uint32_t>(depth * 8), 2);
  PutLittleEndian(&header, 0, 4);
  PutLittleEndian(&header, imageBytes, 4);
  PutLittleEndian(&header, 0, 16);
  return header;
}

bool Describable(const FrameParams* frame) {
  return frame != nullptr && frame->buffer != nullptr && frame->width > 0 && frame->height > 0 && frame->depth > 0 &&
         frame->span >= frame->width * frame->depth;
}

// Tracks the range of channel values met and reports each value that leaves it.
class RangeReport {
 public:
  void Check(const float* pixel, float value) {
    const int scaled = static_cast<int>(value * 255);
    if (scaled >= m_min && scaled <= m_max) return;
    m_min = std::min(m_min, scaled);
    m_max = std::max(m_max, scaled);
    std::fprintf(stderr, "AAA:: > 255!!!! Min(%d)Max(%d)\n", m_min, m_max);
    std::fprintf(stderr, "AAA:: ARGB(%d,%d,%d,%d)\n", static_cast<int>(pixel[0] * 255),
                 static_cast<int>(pixel[1] * 255), static_cast<int>(pixel[2] * 255), static_cast<int>(pixel[3] * 255));
    std::fprintf(stderr, "AAA:: ARGB(%f,%f,%f,%f)\n", pixel[0], pixel[1], pixel[2], pixel[3]);
  }

 private:
  int m_min = 0;
  int m_max = 255;
};

}  // namespace

bool CFxTransitionsHostBase::WriteBmpBGRA8(const char* name, const FrameParams* frame, int index) {
  if (name == nullptr || !Describable(frame)) return false;
  const std::string folder = DumpFolder();
  if (folder.empty()) return false;
  char file[32];
  std::snprintf(file, sizeof file, "%04d.bmp", index);
  std::ofstream out(folder + name + file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::vector<char> header = BmpHeader(frame->width, frame->height, frame->depth);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  const auto* rows = static_cast<const char*>(frame->buffer);
  for (int y = 0; y < frame->height; ++y) {
    out.write(rows + static_cast<long long>(y) * frame->span, static_cast<std::streamsize>(frame->width) * frame->depth);
  }
  if (!out.flush()) return false;
  std::fprintf(stderr, "AAA::WriteBMP success\n");
  return true;
}

bool CFxTransitionsHostBase::WriteBmpARGB32(const char* name, const FrameParams* frame, int index) {
  if (name == nullptr || !Describable(frame) || frame->depth != 16) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 4);
  RangeReport range;
  for (int y = 0; y < frame->height; ++y) {
    const auto* row = reinterpret_cast<const float*>(static_cast<const char*>(frame->buffer) +
                                                     static_cast<long long>(y) * frame->span);
    for (int x = 0; x < frame->width; ++x) {
      const float* pixel = row + 4 * x;
      uint8_t* to = &bytes[(static_cast<size_t>(y) * static_cast<size_t>(frame->width) + static_cast<size_t>(x)) * 4];
      for (int c = 0; c < 4; ++c) {
        range.Check(pixel, pixel[c]);
        to[3 - c] = static_cast<uint8_t>(std::clamp(static_cast<int>(pixel[c] * 255), 0, 255));
      }
    }
  }
  FrameParams narrow = *frame;
  narrow.buffer = bytes.data();
  narrow.span = frame->width * 4;
  narrow.depth = 4;
  return WriteBmpBGRA8(name, &narrow, index);
}

void CFxTransitionsHostBase::DumpFrameIfAsked(const char* stage, const FrameParams& frame, int index) {
  if (!DumpsAsked()) return;
  const char* className = getEffectClassName();
  const std::string name = std::string(className != nullptr ? className : "TransitionsFx") + "-" + stage + "-";
  const bool written = IsFloatFormat(frame.format) ? WriteBmpARGB32(name.c_str(), &frame, index)
                                                                              : WriteBmpBGRA8(name.c_str(), &frame, index);
  if (!written) std::fprintf(stderr, "TransitionsFx: the %s frame could not be dumped\n", stage);
}
