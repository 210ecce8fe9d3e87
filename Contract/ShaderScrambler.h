// The stored form of built-in shader texts, and its reversal.
//
// Built-in GLSL texts are kept scrambled: every byte is combined with a key
// stream drawn from the 64-bit parameter of the shader record, and four check
// bytes (a hash of the plain text, scrambled the same way) follow the text, so
// a wrong key or damaged bytes are detected instead of reaching the compiler.
// Parameter 0 is reserved for plain text and never scrambles.
//
// Everything is constexpr: a host can keep its texts scrambled from the start
// with ScrambleLiteral in a constant initialiser; the resource manager alone
// turns them back with Unscramble. Hosts and effects that hand shader records
// to the resource manager call Scramble; the resource manager calls Unscramble.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ShaderScrambler {

// Check bytes stored after the scrambled text.
constexpr size_t kCheckBytes = 4;

// Bytes of the stored form of a text of `textLength` characters.
constexpr size_t StoredSize(size_t textLength) { return textLength + kCheckBytes; }

namespace detail {

// SplitMix64: one 64-bit word of key stream per call.
constexpr uint64_t NextWord(uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Applies the key stream to `length` bytes; XOR makes the transform its own inverse.
template <typename In, typename Out>
constexpr void ApplyKeyStream(const In* in, size_t length, uint64_t key, Out* out) {
  uint64_t state = key;
  uint64_t word = 0;
  for (size_t i = 0; i < length; ++i) {
    if (i % 8 == 0) word = NextWord(state);
    const auto streamByte = static_cast<unsigned char>(word >> (8 * (i % 8)));
    out[i] = static_cast<Out>(static_cast<unsigned char>(in[i]) ^ streamByte);
  }
}

// 32-bit FNV-1a of the plain text.
constexpr uint32_t Checksum(const char* text, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace detail

// Writes the stored form of `text` (StoredSize(length) bytes) into `out`.
// `key` must not be 0.
constexpr void Scramble(const char* text, size_t length, uint64_t key, unsigned char* out) {
  std::array<unsigned char, kCheckBytes + 1> check{};  // +1: text and check share one stream
  const uint32_t sum = detail::Checksum(text, length);
  for (size_t i = 0; i < kCheckBytes; ++i) check[i] = static_cast<unsigned char>(sum >> (8 * i));
  detail::ApplyKeyStream(text, length, key, out);
  detail::ApplyKeyStream(check.data(), kCheckBytes, ~key, out + length);
}

// The stored form of a string literal, made at compile time:
//   constexpr auto kStored = ShaderScrambler::ScrambleLiteral("void main() {...}", kKey);
// The record then holds kStored.data(), kStored.size() bytes, text length N - 1, kKey.
template <size_t N>
constexpr std::array<unsigned char, StoredSize(N - 1)> ScrambleLiteral(const char (&text)[N], uint64_t key) {
  if (key == 0) throw "parameter 0 means plain text";  // a compile error in a constant expression
  std::array<unsigned char, StoredSize(N - 1)> stored{};
  Scramble(text, N - 1, key, stored.data());
  return stored;
}

// Turns a stored form back into GLSL text. False (and `text` untouched) when the
// key is 0, the sizes disagree, or the check bytes do not match.
inline bool Unscramble(const unsigned char* stored, size_t storedBytes, size_t textLength, uint64_t key,
                       std::string* text) {
  if (stored == nullptr || text == nullptr || key == 0 || storedBytes != StoredSize(textLength)) return false;
  std::string plain(textLength, '\0');
  detail::ApplyKeyStream(stored, textLength, key, plain.data());
  unsigned char check[kCheckBytes] = {};
  detail::ApplyKeyStream(stored + textLength, kCheckBytes, ~key, check);
  uint32_t sum = 0;
  for (size_t i = 0; i < kCheckBytes; ++i) sum |= static_cast<uint32_t>(check[i]) << (8 * i);
  if (sum != detail::Checksum(plain.data(), textLength)) return false;
  *text = std::move(plain);
  return true;
}

}  // namespace ShaderScrambler
