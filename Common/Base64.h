#pragma once

#include <cstddef>

// Base64 text of binary preference values: the standard alphabet with "="
// padding, written in lines that each end in CR LF. The caller owns both
// buffers; the size arguments give the room on entry and the amount written
// on return (0 when the room was too small, which answers false).

// Characters needed to encode `byteCount` bytes in lines of `lineLength`.
std::size_t Base64EstimateEncodedDataSize(std::size_t byteCount, std::size_t lineLength);

// Bytes needed to decode `charCount` characters.
std::size_t Base64EstimateDecodedDataSize(std::size_t charCount);

// Every 3 bytes give 4 characters (a last group of 1 or 2 bytes is padded);
// CR LF follows every lineLength / 4 groups and the last group. A line length
// below 4 counts as 64.
bool Base64EncodeData(const void* data, std::size_t size, char* out, std::size_t* outSize,
                      std::size_t lineLength);

// Characters outside the alphabet (line breaks, padding) are skipped; each group
// of up to 4 alphabet characters gives one byte less than its length.
bool Base64DecodeData(const char* text, std::size_t size, void* out, std::size_t* outSize);
