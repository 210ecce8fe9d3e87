#include "Common/QXStringBase.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "Common/QXString.h"
#include "Common/QXUnicodeString.h"
#include "Common/StringLibrary.h"

namespace {

// The C library's functions for each element type.
size_t Length(const char* s) { return std::strlen(s); }
size_t Length(const wchar_t* s) { return std::wcslen(s); }
int CountedCompare(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }
int CountedCompare(const wchar_t* a, const wchar_t* b, size_t n) { return std::wcsncmp(a, b, n); }

// tolower / toupper of the current locale; wide elements outside the byte range
// are left as they are, since the byte functions only know those.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
wchar_t Lower(wchar_t c) { return c >= 0 && c <= 0xFF ? static_cast<wchar_t>(std::tolower(c)) : c; }
wchar_t Upper(wchar_t c) { return c >= 0 && c <= 0xFF ? static_cast<wchar_t>(std::toupper(c)) : c; }

bool EqualIgnoringCase(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n) == 0; }
bool EqualIgnoringCase(const wchar_t* a, const wchar_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

long ToLong(const char* s, char** end) { return std::strtol(s, end, 10); }
long ToLong(const wchar_t* s, wchar_t** end) { return std::wcstol(s, end, 10); }
unsigned long ToULong(const char* s, char** end) { return std::strtoul(s, end, 10); }
unsigned long ToULong(const wchar_t* s, wchar_t** end) { return std::wcstoul(s, end, 10); }
double ToDouble(const char* s, char** end) { return std::strtod(s, end); }
double ToDouble(const wchar_t* s, wchar_t** end) { return std::wcstod(s, end); }

template <typename Char>
constexpr Char kEmpty[1] = {0};

// The full "%u" / "%d" / "%f" text of a value, however long it is.
template <typename Value>
QXString FormatNumber(const char* format, Value value) {
  char small[32];
  int n = std::snprintf(small, sizeof small, format, value);
  if (n < 0) return QXString();
  if (static_cast<size_t>(n) < sizeof small) return QXString(small, static_cast<size_t>(n));
  QXString text;
  char* big = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (big == nullptr) return text;
  std::snprintf(big, static_cast<size_t>(n) + 1, format, value);
  text.init(big, static_cast<size_t>(n));
  delete[] big;
  return text;
}

}  // namespace

template <typename Char, typename Self>
QXStringBase<Char, Self>::QXStringBase(const Char* src, size_t n) {
  init(src, n);
}

template <typename Char, typename Self>
QXStringBase<Char, Self>::QXStringBase(const QXStringBase& other) {
  init(other.m_data, other.m_len);
}

template <typename Char, typename Self>
QXStringBase<Char, Self>::QXStringBase(QXStringBase&& other) noexcept : m_len(other.m_len), m_data(other.m_data) {
  other.m_len = 0;
  other.m_data = nullptr;
}

template <typename Char, typename Self>
QXStringBase<Char, Self>& QXStringBase<Char, Self>::operator=(const QXStringBase& other) {
  if (this != &other) init(other.m_data, other.m_len);
  return *this;
}

template <typename Char, typename Self>
QXStringBase<Char, Self>& QXStringBase<Char, Self>::operator=(QXStringBase&& other) noexcept {
  if (this != &other) {
    delete[] m_data;
    m_len = other.m_len;
    m_data = other.m_data;
    other.m_len = 0;
    other.m_data = nullptr;
  }
  return *this;
}

template <typename Char, typename Self>
QXStringBase<Char, Self>::~QXStringBase() {
  delete[] m_data;
}

template <typename Char, typename Self>
void QXStringBase<Char, Self>::init(const Char* src, size_t n) {
  // The new array is filled before the old one is freed, so src may point
  // into this string.
  Char* copy = nullptr;
  if (src != nullptr && n == maxLen) n = Length(src);
  if (src != nullptr && n != 0) {
    copy = new (std::nothrow) Char[n + 1];
    if (copy != nullptr) {
      std::memcpy(copy, src, n * sizeof(Char));
      copy[n] = 0;
    }
  }
  delete[] m_data;
  m_data = copy;
  m_len = copy != nullptr ? n : 0;
}

template <typename Char, typename Self>
void QXStringBase<Char, Self>::Clear() {
  delete[] m_data;
  m_data = nullptr;
  m_len = 0;
}

template <typename Char, typename Self>
const Char* QXStringBase<Char, Self>::ConstData() const {
  return m_len != 0 ? m_data : kEmpty<Char>;
}

template <typename Char, typename Self>
void QXStringBase<Char, Self>::Append(const QXStringBase& other) {
  if (other.m_len == 0) return;
  Char* joined = new (std::nothrow) Char[m_len + other.m_len + 1];
  if (joined == nullptr) return;
  if (m_len != 0) std::memcpy(joined, m_data, m_len * sizeof(Char));
  std::memcpy(joined + m_len, other.m_data, other.m_len * sizeof(Char));
  joined[m_len + other.m_len] = 0;
  delete[] m_data;
  m_data = joined;
  m_len += other.m_len;
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::operator+(const Self& other) const {
  Self result(self());
  result.Append(other);
  return result;
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::operator+(const Char* other) const {
  return *this + Self(other);
}

template <typename Char, typename Self>
Self& QXStringBase<Char, Self>::operator+=(const Self& other) {
  Append(other);
  return self();
}

template <typename Char, typename Self>
Self& QXStringBase<Char, Self>::operator+=(const Char* other) {
  Append(Self(other));
  return self();
}

template <typename Char, typename Self>
bool QXStringBase<Char, Self>::Equals(const QXStringBase& other) const {
  if (m_len != other.m_len) return false;
  return m_len == 0 || CountedCompare(m_data, other.m_data, m_len) == 0;
}

template <typename Char, typename Self>
bool QXStringBase<Char, Self>::EqualsIgnoreCase(const QXStringBase& other) const {
  if (m_len != other.m_len) return false;
  return m_len == 0 || EqualIgnoringCase(m_data, other.m_data, m_len);
}

template <typename Char, typename Self>
bool QXStringBase<Char, Self>::LessThan(const QXStringBase& other) const {
  if (other.m_len != 0 && m_len == other.m_len) return CountedCompare(m_data, other.m_data, m_len) < 0;
  return m_len > other.m_len;
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::Substr(size_t pos, size_t count) const {
  if (pos >= m_len) return Self();
  size_t rest = m_len - pos;
  return Self(m_data + pos, count < rest ? count : rest);
}

// Whether the what.m_len elements at pos equal what, compared as Equals or
// EqualsIgnoreCase compares two strings. The caller keeps pos + what.m_len <= m_len.
template <typename Char, typename Self>
bool QXStringBase<Char, Self>::RangeEquals(size_t pos, const QXStringBase& what, bool ignoreCase) const {
  if (what.m_len == 0) return true;
  if (ignoreCase) return EqualIgnoringCase(m_data + pos, what.m_data, what.m_len);
  return CountedCompare(m_data + pos, what.m_data, what.m_len) == 0;
}

template <typename Char, typename Self>
size_t QXStringBase<Char, Self>::Find(const Self& what, size_t start, bool ignoreCase) const {
  if (start >= m_len || what.Size() > m_len - start) return maxLen;
  for (size_t p = start; p <= m_len - what.Size(); ++p) {
    if (RangeEquals(p, what, ignoreCase)) return p;
  }
  return maxLen;
}

template <typename Char, typename Self>
size_t QXStringBase<Char, Self>::FindLast(const Self& what, bool ignoreCase) const {
  if (what.Size() > m_len) return maxLen;
  for (size_t p = m_len - what.Size() + 1; p-- > 0;) {
    if (RangeEquals(p, what, ignoreCase)) return p;
  }
  return maxLen;
}

template <typename Char, typename Self>
size_t QXStringBase<Char, Self>::IndexOf(const Self& what, size_t start) const {
  return Find(what, start, false);
}

template <typename Char, typename Self>
size_t QXStringBase<Char, Self>::IndexOfIgnoreCase(const Self& what, size_t start) const {
  return Find(what, start, true);
}

template <typename Char, typename Self>
size_t QXStringBase<Char, Self>::IndexLastOf(const Self& what) const {
  return FindLast(what, false);
}

template <typename Char, typename Self>
size_t QXStringBase<Char, Self>::IndexLastOfIgnoreCase(const Self& what) const {
  return FindLast(what, true);
}

template <typename Char, typename Self>
bool QXStringBase<Char, Self>::Contains(const Self& what) const {
  return IndexOf(what, 0) < m_len;
}

template <typename Char, typename Self>
bool QXStringBase<Char, Self>::ContainsIgnoreCase(const Self& what) const {
  return IndexOfIgnoreCase(what, 0) < m_len;
}

template <typename Char, typename Self>
bool QXStringBase<Char, Self>::EndsWith(const Self& what) const {
  if (what.Size() > m_len) return false;
  return IndexOf(what, m_len - what.Size()) != maxLen;
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::ReplaceAll(const Self& what, const Self& with, bool ignoreCase) const {
  Self result(self());
  // An empty search text would match at every position without end.
  if (what.IsEmpty()) return result;
  size_t p = result.Find(what, 0, ignoreCase);
  while (p != maxLen) {
    Self next = result.Substr(0, p);
    next.Append(with);
    next.Append(result.Substr(p + what.Size()));
    result = static_cast<Self&&>(next);
    p = result.Find(what, p + with.Size(), ignoreCase);
  }
  return result;
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::Replace(const Self& what, const Self& with) const {
  return ReplaceAll(what, with, false);
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::ReplaceIgnoreCase(const Self& what, const Self& with) const {
  return ReplaceAll(what, with, true);
}

template <typename Char, typename Self>
template <typename Map>
Self QXStringBase<Char, Self>::MapElements(Map map) const {
  Self result(self());
  for (size_t i = 0; i < result.m_len; ++i) result.m_data[i] = map(result.m_data[i]);
  return result;
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::ReplaceChars(const Self& chars, Char ch) const {
  if (ch == 0 || chars.IsEmpty()) return self();
  const Char* set = chars.Data();
  const size_t setLen = chars.Size();
  return MapElements([set, setLen, ch](Char c) {
    for (size_t i = 0; i < setLen; ++i) {
      if (set[i] == c) return ch;
    }
    return c;
  });
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::ToLower() const {
  return MapElements([](Char c) { return Lower(c); });
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::ToUpper() const {
  return MapElements([](Char c) { return Upper(c); });
}

template <typename Char, typename Self>
Self QXStringBase<Char, Self>::Trim() const {
  return StringLibrary::Trim(self());
}

template <typename Char, typename Self>
int QXStringBase<Char, Self>::GetLong(int def) const {
  if (m_len == 0) return def;
  Char* end = nullptr;
  long value = ToLong(m_data, &end);
  if (end == m_data) return def;
  return static_cast<int>(static_cast<unsigned>(value));
}

template <typename Char, typename Self>
unsigned QXStringBase<Char, Self>::GetULong(unsigned def) const {
  if (m_len == 0) return def;
  Char* end = nullptr;
  unsigned long value = ToULong(m_data, &end);
  if (end == m_data) return def;
  return static_cast<unsigned>(value);
}

template <typename Char, typename Self>
double QXStringBase<Char, Self>::GetDouble(double def) const {
  if (m_len == 0) return def;
  Char* end = nullptr;
  double value = ToDouble(m_data, &end);
  return end == m_data ? def : value;
}

template <typename Char, typename Self>
void QXStringBase<Char, Self>::AssignAscii(const char* src, size_t n) {
  Char* copy = n != 0 ? new (std::nothrow) Char[n + 1] : nullptr;
  if (copy != nullptr) {
    for (size_t i = 0; i < n; ++i) copy[i] = static_cast<Char>(src[i]);
    copy[n] = 0;
  }
  delete[] m_data;
  m_data = copy;
  m_len = copy != nullptr ? n : 0;
}

template <typename Char, typename Self>
Self& QXStringBase<Char, Self>::FromDword(unsigned value) {
  QXString text = FormatNumber("%u", value);
  AssignAscii(text.ConstData(), text.Size());
  return self();
}

template <typename Char, typename Self>
Self& QXStringBase<Char, Self>::FromInt(int value) {
  QXString text = FormatNumber("%d", value);
  AssignAscii(text.ConstData(), text.Size());
  return self();
}

template <typename Char, typename Self>
Self& QXStringBase<Char, Self>::FromDouble(double value) {
  QXString text = FormatNumber("%f", value);
  AssignAscii(text.ConstData(), text.Size());
  return self();
}

template class QXStringBase<char, QXString>;
template class QXStringBase<wchar_t, QXUnicodeString>;
