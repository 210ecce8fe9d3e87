// QXString: narrow, byte-oriented text that owns one heap array.
//
// The class never validates an encoding; where it converts to or from wide
// text it uses the C library's multibyte conversion of the current locale.
// The shared operations (searches, replacement, parsing...) are in
// QXStringBase; this class adds what only narrow text has.
#pragma once

#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <type_traits>

#include "Contract/Guid.h"
#include "Common/QXMemoryBuffer.h"
#include "Common/QXStringBase.h"

class QXUnicodeString;

class QXString : public QXStringBase<char, QXString> {
 public:
  using QXStringBase::QXStringBase;
  QXString() = default;
  // Wide text converted with QXUnicodeString::ToUTF8 (n == maxLen measures src).
  explicit QXString(const wchar_t* src, size_t n = maxLen);

  // An empty string starts only with the empty string; a non-empty one starts
  // with it too.
  bool StartsWith(const QXString& what) const;

  // The 36 lower-case characters "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", no braces.
  QXString& FromGUID(const _GUID& guid);
  // Parses the text FromGUID writes (either case). On failure the result is all
  // zero; ok, when given, receives whether parsing succeeded.
  _GUID GetGUID(bool* ok = nullptr) const;

  // printf-style formatting; the result holds at most 510 bytes (longer output
  // is cut). An empty or null format leaves the string empty.
  QXString& FromFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  template <typename Format, typename... Args>
    requires std::same_as<std::remove_cvref_t<Format>, QXString>
  QXString& FromFormat(const Format& format, Args... args) {
    return FormatUnchecked(format.IsEmpty() ? nullptr : format.ConstData(), args...);
  }

  // The text as wide characters (mbstowcs); empty when nothing converts.
  QXUnicodeString GetUnicode() const;
  // A plain copy: narrow text is already multibyte.
  QXString ToUTF8() const;

 private:
  QXString& FormatUnchecked(const char* format, ...);
  QXString& FormatList(const char* format, va_list args);
};

#include "Common/QXUnicodeString.h"
