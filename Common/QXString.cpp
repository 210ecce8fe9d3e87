#include "Common/QXString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

QXString::QXString(const wchar_t* src, size_t n) {
  if (src != nullptr) *this = QXUnicodeString(src, n).ToUTF8();
}

bool QXString::StartsWith(const QXString& what) const {
  if (IsEmpty()) return what.IsEmpty();
  if (what.Size() > Size()) return false;
  return what.IsEmpty() || std::strncmp(Data(), what.Data(), what.Size()) == 0;
}

QXString& QXString::FromGUID(const _GUID& guid) {
  char text[40];
  int n = std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                        static_cast<unsigned>(guid.Data1 & 0xFFFFFFFFu), unsigned{guid.Data2},
                        unsigned{guid.Data3}, unsigned{guid.Data4[0]}, unsigned{guid.Data4[1]},
                        unsigned{guid.Data4[2]}, unsigned{guid.Data4[3]}, unsigned{guid.Data4[4]},
                        unsigned{guid.Data4[5]}, unsigned{guid.Data4[6]}, unsigned{guid.Data4[7]});
  init(text, n > 0 ? static_cast<size_t>(n) : 0);
  return *this;
}

_GUID QXString::GetGUID(bool* ok) const {
  _GUID guid{};
  unsigned f[11] = {};
  bool parsed = IsSet() && std::sscanf(ConstData(), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", &f[0],
                                       &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9],
                                       &f[10]) == 11;
  if (parsed) {
    guid.Data1 = f[0];
    guid.Data2 = static_cast<uint16_t>(f[1]);
    guid.Data3 = static_cast<uint16_t>(f[2]);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<uint8_t>(f[3 + i]);
  }
  if (ok != nullptr) *ok = parsed;
  return guid;
}

QXString& QXString::FromFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatList(format, args);
  va_end(args);
  return *this;
}

QXString& QXString::FormatUnchecked(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatList(format, args);
  va_end(args);
  return *this;
}

QXString& QXString::FormatList(const char* format, va_list args) {
  Clear();
  if (format == nullptr || *format == 0) return *this;
  char buffer[512] = {};
  std::vsnprintf(buffer, 511, format, args);
  init(buffer, std::strlen(buffer));
  return *this;
}

QXUnicodeString QXString::GetUnicode() const {
  if (IsEmpty()) return QXUnicodeString();
  std::unique_ptr<wchar_t[]> wide(new wchar_t[Size()]);
  size_t n = std::mbstowcs(wide.get(), Data(), Size());
  if (n == 0 || n == static_cast<size_t>(-1)) return QXUnicodeString();
  return QXUnicodeString(wide.get(), n);
}

QXString QXString::ToUTF8() const {
  return *this;
}
