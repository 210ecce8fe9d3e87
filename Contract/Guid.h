// _GUID: the 20-byte identifier record that names interfaces and effects.
//
// The layout is a fixed binary contract shared with separately built modules:
// Data1 is 64 bits wide but only its low 32 bits are significant; formatting
// and every comparison look at those alone. Every module compares identifiers;
// the interfaces' own identifiers are declared beside the interfaces.
#pragma once

#include <cstdint>

#pragma pack(push, 4)
struct _GUID {
  unsigned long Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
#pragma pack(pop)

static_assert(sizeof(unsigned long) == 8, "Data1 is 64 bits wide on the target platform");
static_assert(sizeof(_GUID) == 20, "_GUID is a 20-byte binary record");

// Whether two identifiers are the same, comparing only the significant bits of Data1.
inline bool IsEqualGUID(const _GUID& a, const _GUID& b) {
  if (static_cast<uint32_t>(a.Data1) != static_cast<uint32_t>(b.Data1)) return false;
  if (a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
