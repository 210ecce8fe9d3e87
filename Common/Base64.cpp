#include "Common/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kDefaultLineLength = 64;

// Groups of 4 characters on one line; a line too short for one group counts
// as the default line.
std::size_t GroupsPerLine(std::size_t lineLength) {
  return (lineLength < 4 ? kDefaultLineLength : lineLength) / 4;
}

// The 6-bit value of an alphabet character, or -1.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::size_t DivideRoundingUp(std::size_t n, std::size_t d) { return (n + d - 1) / d; }

bool Fail(std::size_t* outSize) {
  *outSize = 0;
  return false;
}

}  // namespace

std::size_t Base64EstimateEncodedDataSize(std::size_t byteCount, std::size_t lineLength) {
  const std::size_t chars = 4 * DivideRoundingUp(byteCount, 3);
  return chars + 2 * DivideRoundingUp(chars, 4 * GroupsPerLine(lineLength));
}

std::size_t Base64EstimateDecodedDataSize(std::size_t charCount) { return 3 * DivideRoundingUp(charCount, 4); }

bool Base64EncodeData(const void* data, std::size_t size, char* out, std::size_t* outSize,
                      std::size_t lineLength) {
  if (outSize == nullptr) return false;
  if (size > 0 && (data == nullptr || out == nullptr)) return Fail(outSize);
  if (Base64EstimateEncodedDataSize(size, lineLength) > *outSize) return Fail(outSize);

  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::size_t groupsPerLine = GroupsPerLine(lineLength);
  std::size_t written = 0;
  for (std::size_t at = 0, group = 1; at < size; at += 3, ++group) {
    const std::size_t count = size - at < 3 ? size - at : 3;
    std::uint32_t bits = std::uint32_t{bytes[at]} << 16;
    if (count > 1) bits |= std::uint32_t{bytes[at + 1]} << 8;
    if (count > 2) bits |= bytes[at + 2];
    for (std::size_t i = 0; i < 4; ++i) out[written++] = i <= count ? kAlphabet[(bits >> (18 - 6 * i)) & 63] : '=';
    if (group % groupsPerLine == 0 || at + 3 >= size) {
      out[written++] = '\r';
      out[written++] = '\n';
    }
  }
  *outSize = written;
  return true;
}

bool Base64DecodeData(const char* text, std::size_t size, void* out, std::size_t* outSize) {
  if (outSize == nullptr) return false;
  if (size > 0 && text == nullptr) return Fail(outSize);

  auto* bytes = static_cast<std::uint8_t*>(out);
  const std::size_t room = out == nullptr ? 0 : *outSize;
  std::size_t written = 0;
  std::uint32_t bits = 0;
  std::size_t inGroup = 0;
  auto flush = [&]() {
    // A group of n characters holds n - 1 whole bytes, high bits first.
    bits <<= 6 * (4 - inGroup);
    for (std::size_t i = 0; i + 1 < inGroup; ++i) {
      if (written == room) return false;
      bytes[written++] = static_cast<std::uint8_t>(bits >> (16 - 8 * i));
    }
    bits = 0;
    inGroup = 0;
    return true;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const int sextet = SextetOf(text[i]);
    if (sextet < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
    if (++inGroup == 4 && !flush()) return Fail(outSize);
  }
  if (inGroup > 0 && !flush()) return Fail(outSize);
  *outSize = written;
  return true;
}
