// QXStringBase: the operations that narrow (QXString) and wide (QXUnicodeString)
// text share, written once over the element type.
//
// A string owns one heap array of m_len + 1 elements (the last one zero), or no
// array at all when it is empty; copies are deep and nothing is shared. An empty
// string and an unset one are the same state. Operations never throw on bad
// input: a failed allocation leaves the documented empty or unchanged value.
// Comparisons use the C library's counted comparisons, so they stop at the
// first zero element even though a string may hold zero elements inside it.
//
// `Self` is the concrete string type; operations that produce text return it.
#pragma once

#include <cstddef>

template <typename Char, typename Self>
class QXStringBase {
 public:
  // As a length: measure the source up to its terminator. As a count: to the
  // end. As a search result: not found.
  static constexpr size_t maxLen = static_cast<size_t>(-1);

  QXStringBase() = default;
  QXStringBase(const Char* src, size_t n = maxLen);
  QXStringBase(const QXStringBase& other);
  QXStringBase(QXStringBase&& other) noexcept;
  QXStringBase& operator=(const QXStringBase& other);
  QXStringBase& operator=(QXStringBase&& other) noexcept;
  virtual ~QXStringBase();

  // Replaces the contents by the n elements at src (n == maxLen measures src).
  // A null src or n == 0 leaves the string empty; so does a failed allocation.
  void init(const Char* src, size_t n);
  void Clear();

  size_t Size() const { return m_len; }
  Char* Data() { return m_data; }
  const Char* Data() const { return m_data; }
  // Never null: the array, or a static empty string when the length is 0.
  const Char* ConstData() const;
  bool IsSet() const { return m_len != 0; }
  bool IsEmpty() const { return m_len == 0; }
  bool HasOf(size_t pos) const { return pos < m_len; }
  // The element at pos, or 0 when pos is out of range.
  Char operator[](size_t pos) const { return pos < m_len ? m_data[pos] : Char(0); }

  // Appends other (which may be this string); unchanged if allocation fails.
  void Append(const QXStringBase& other);
  Self operator+(const Self& other) const;
  Self operator+(const Char* other) const;
  Self& operator+=(const Self& other);
  Self& operator+=(const Char* other);

  bool Equals(const QXStringBase& other) const;
  bool EqualsIgnoreCase(const QXStringBase& other) const;
  friend bool operator==(const Self& a, const Self& b) { return a.Equals(b); }
  // Strings of different lengths order longest first; equal lengths compare
  // their elements. Maps and sets keyed by strings use this order.
  friend bool operator<(const Self& a, const Self& b) { return a.LessThan(b); }

  // The min(count, m_len - pos) elements from pos; empty when pos >= m_len.
  Self Substr(size_t pos, size_t count = maxLen) const;
  // Searches answer maxLen when nothing is found.
  size_t IndexOf(const Self& what, size_t start = 0) const;
  size_t IndexOfIgnoreCase(const Self& what, size_t start = 0) const;
  size_t IndexLastOf(const Self& what) const;
  size_t IndexLastOfIgnoreCase(const Self& what) const;
  bool Contains(const Self& what) const;
  bool ContainsIgnoreCase(const Self& what) const;
  bool EndsWith(const Self& what) const;

  // Every occurrence of what replaced by with; the search resumes after the
  // inserted text, so with may contain what. An empty what changes nothing.
  Self Replace(const Self& what, const Self& with) const;
  Self ReplaceIgnoreCase(const Self& what, const Self& with) const;
  // Every element that occurs anywhere in chars becomes ch.
  Self ReplaceChars(const Self& chars, Char ch) const;
  Self ToLower() const;
  Self ToUpper() const;
  Self Trim() const;

  // Parsing never fails: an empty string or text without a number gives def.
  int GetLong(int def) const;
  unsigned GetULong(unsigned def) const;
  double GetDouble(double def) const;
  // Replace the contents by the decimal text of the value ("%u", "%d", "%f").
  Self& FromDword(unsigned value);
  Self& FromInt(int value);
  Self& FromDouble(double value);

 protected:
  Self& self() { return static_cast<Self&>(*this); }
  const Self& self() const { return static_cast<const Self&>(*this); }
  // Replaces the contents by the ASCII text at src (widened element by element).
  void AssignAscii(const char* src, size_t n);

 private:
  bool LessThan(const QXStringBase& other) const;
  bool RangeEquals(size_t pos, const QXStringBase& what, bool ignoreCase) const;
  size_t Find(const Self& what, size_t start, bool ignoreCase) const;
  size_t FindLast(const Self& what, bool ignoreCase) const;
  Self ReplaceAll(const Self& what, const Self& with, bool ignoreCase) const;
  template <typename Map>
  Self MapElements(Map map) const;

  size_t m_len = 0;
  Char* m_data = nullptr;
};
