#include "Common/QXUnicodeString.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

QXUnicodeString::QXUnicodeString(const char* src, size_t n) {
  if (src != nullptr) *this = QXString(src, n).GetUnicode();
}

QXUnicodeString& QXUnicodeString::FromFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatList(format, args);
  va_end(args);
  return *this;
}

QXUnicodeString& QXUnicodeString::FormatList(const wchar_t* format, va_list args) {
  Clear();
  if (format == nullptr || *format == 0) return *this;
  wchar_t buffer[512] = {};
  // When the output does not fit, the C library reports an error; whatever it
  // wrote is kept, cut to the same 510 characters as the narrow form.
  std::vswprintf(buffer, 511, format, args);
  buffer[510] = 0;
  init(buffer, std::wcslen(buffer));
  return *this;
}

QXString QXUnicodeString::ToMultibyte(size_t maxBytes, size_t bufferSize) const {
  if (IsEmpty()) return QXString();
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[bufferSize]);
  if (!bytes) return QXString();
  size_t n = std::wcstombs(bytes.get(), Data(), maxBytes);
  if (n == 0 || n == static_cast<size_t>(-1)) return QXString();
  return QXString(bytes.get(), n);
}

QXString QXUnicodeString::ToUTF8() const {
  return ToMultibyte(4 * Size(), 4 * Size() + 1);
}

QXString QXUnicodeString::GetMultibyteString() const {
  return ToMultibyte(Size(), 2 * Size() + 1);
}

void QXUnicodeString::FromUTF8(const char* s, size_t max) {
  Clear();
  if (s == nullptr) return;
  if (max == maxLen) max = std::strlen(s);
  if (max == 0 || max > static_cast<size_t>(INT_MAX)) return;
  std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[max + 1]);
  if (!wide) return;
  size_t n = std::mbstowcs(wide.get(), s, max);
  if (n == 0 || n == static_cast<size_t>(-1)) return;
  init(wide.get(), n);
}

QXString QXUnicodeString::ToUTF16(bool) const {
  return QXString();
}

void QXUnicodeString::FromUTF16(void*, bool, size_t) {}
