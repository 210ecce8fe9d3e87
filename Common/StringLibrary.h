// StringLibrary: Trim and Split, written once for QXString and QXUnicodeString.
#pragma once

#include <cstddef>

#include "Common/Vector.h"

namespace StringLibrary {

// A blank is exactly tab, line feed, carriage return or space.
template <typename Char>
constexpr bool IsBlank(Char c) {
  return c == 9 || c == 10 || c == 13 || c == 32;
}

// A copy of s without leading and trailing blanks.
template <typename String>
String Trim(const String& s) {
  size_t begin = 0;
  size_t end = s.Size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.Substr(begin, end - begin);
}

// The pieces of s between occurrences of delimiter; with skipEmpty, empty
// pieces are dropped. A trailing delimiter never produces a final empty piece.
// An empty delimiter splits nothing: a non-empty s is answered as one piece.
template <typename String>
Vector<String> Split(const String& s, const String& delimiter, bool skipEmpty) {
  Vector<String> pieces;
  if (delimiter.IsEmpty()) {
    if (s.IsSet()) pieces.add(s);
    return pieces;
  }
  auto keep = [&pieces, skipEmpty](const String& piece) {
    if (!skipEmpty || piece.IsSet()) pieces.add(piece);
  };
  const size_t d = delimiter.Size();
  size_t start = 0;
  size_t p = s.IndexOf(delimiter, 0);
  while (s.HasOf(p)) {
    keep(s.Substr(start, p - start));
    start = p + d;
    p = s.IndexOf(delimiter, start);
  }
  if (s.IsSet() && s.Size() >= d && s.Size() - d >= start) keep(s.Substr(start, String::maxLen));
  return pieces;
}

}  // namespace StringLibrary
