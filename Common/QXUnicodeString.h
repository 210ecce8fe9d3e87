// QXUnicodeString: wide text, one wchar_t (32 bits) per character, that owns
// one heap array.
//
// Same shape and rules as QXString (the shared operations are in
// QXStringBase); conversions to and from multibyte text use the C library's
// conversion of the current locale.
#pragma once

#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <type_traits>

#include "Common/QXString.h"
#include "Common/QXStringBase.h"

class QXUnicodeString : public QXStringBase<wchar_t, QXUnicodeString> {
 public:
  using QXStringBase::QXStringBase;
  QXUnicodeString() = default;
  // Multibyte text converted with QXString::GetUnicode (n == maxLen measures src).
  explicit QXUnicodeString(const char* src, size_t n = maxLen);

  // swprintf-style formatting into at most 510 wide characters (longer output
  // is cut). An empty or null format leaves the string empty.
  QXUnicodeString& FromFormat(const wchar_t* format, ...);
  template <typename Format, typename... Args>
    requires std::same_as<std::remove_cvref_t<Format>, QXUnicodeString>
  QXUnicodeString& FromFormat(const Format& format, Args... args) {
    return FromFormat(format.IsEmpty() ? nullptr : format.ConstData(), args...);
  }

  // The multibyte form (wcstombs, up to 4 bytes per character); empty when
  // nothing converts.
  QXString ToUTF8() const;
  // The multibyte form limited to Size() bytes: cut after the last whole
  // character that fits.
  QXString GetMultibyteString() const;
  // Replaces the contents by at most max characters converted from s
  // (max == maxLen measures s). A null s, or a max that is 0 or beyond a
  // positive 32-bit count, leaves the string empty.
  void FromUTF8(const char* s, size_t max = maxLen);

  // Kept for interface compatibility and without effect: ToUTF16 answers an
  // empty string and FromUTF16 leaves this string unchanged.
  QXString ToUTF16(bool bigEndian) const;
  void FromUTF16(void* src, bool bigEndian, size_t size);

 private:
  QXUnicodeString& FormatList(const wchar_t* format, va_list args);
  QXString ToMultibyte(size_t maxBytes, size_t bufferSize) const;
};
