// Exact results of the narrow and wide string operations.
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

#include "Common/QXString.h"
#include "Common/QXUnicodeString.h"
#include "Common/StringLibrary.h"

namespace {

constexpr size_t kNotFound = QXString::maxLen;

std::string Text(const QXString& s) {
  return std::string(s.ConstData(), s.Size());
}

TEST(QXStringTest, ConstructionMeasuresOrCopiesExactly) {
  EXPECT_EQ(QXString("abc").Size(), 3u);
  const char withZero[] = {'a', 0, 'b'};
  QXString exact(withZero, 3);
  EXPECT_EQ(exact.Size(), 3u);
  EXPECT_EQ(exact[1], 0);
  EXPECT_EQ(exact[2], 'b');
  EXPECT_EQ(exact[3], 0);
  EXPECT_TRUE(QXString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(QXString("abc", 0).IsEmpty());
}

TEST(QXStringTest, EmptyStringHasValidConstData) {
  QXString empty;
  EXPECT_FALSE(empty.IsSet());
  EXPECT_TRUE(empty.IsEmpty());
  ASSERT_NE(empty.ConstData(), nullptr);
  EXPECT_STREQ(empty.ConstData(), "");
  EXPECT_FALSE(empty.HasOf(0));
}

TEST(QXStringTest, CopiesAreDeepAndSelfAssignmentKeepsText) {
  QXString a("hello");
  QXString b(a);
  b += "!";
  EXPECT_EQ(Text(a), "hello");
  EXPECT_EQ(Text(b), "hello!");
  QXString& alias = a;
  a = alias;
  EXPECT_EQ(Text(a), "hello");
  a.init(a.Data() + 1, 3);
  EXPECT_EQ(Text(a), "ell");
}

TEST(QXStringTest, AppendToItselfDoublesTheText) {
  QXString s("ab");
  s.Append(s);
  EXPECT_EQ(Text(s), "abab");
  EXPECT_EQ(Text(QXString("x") + "y" + QXString("z")), "xyz");
  EXPECT_EQ(Text(QXString("x") + static_cast<const char*>(nullptr)), "x");
}

TEST(QXStringTest, OrderIsLongestFirstThenByBytes) {
  EXPECT_TRUE(QXString("abc") < QXString("xy"));
  EXPECT_FALSE(QXString("xy") < QXString("abc"));
  EXPECT_TRUE(QXString("ab") < QXString("ac"));
  EXPECT_FALSE(QXString() < QXString("a"));
  EXPECT_TRUE(QXString("a") < QXString());
  EXPECT_FALSE(QXString() < QXString());

  std::map<QXString, int> keyed{{"bb", 1}, {"a", 2}, {"ccc", 3}, {"aa", 4}};
  std::string order;
  for (const auto& [key, value] : keyed) order += Text(key) + " ";
  EXPECT_EQ(order, "ccc aa bb a ");
}

TEST(QXStringTest, EqualityStopsAtZeroBytes) {
  EXPECT_TRUE(QXString("abc") == QXString("abc"));
  EXPECT_FALSE(QXString("abc") == QXString("abd"));
  EXPECT_FALSE(QXString("ab") == QXString("abc"));
  EXPECT_TRUE(QXString("a\0x", 3) == QXString("a\0y", 3));
  EXPECT_TRUE(QXString("HeLLo").EqualsIgnoreCase("hello"));
  EXPECT_FALSE(QXString("HeLLo").EqualsIgnoreCase("hell"));
}

struct SearchCase {
  const char* text;
  const char* what;
  size_t start;
  size_t indexOf;
  size_t indexLastOf;
};

TEST(QXStringTest, SearchTable) {
  const SearchCase cases[] = {
      {"x", "", 0, 0, 1},
      {"", "", 0, kNotFound, 0},
      {"abc", "", 0, 0, 3},
      {"abc", "", 3, kNotFound, 3},
      {"abcabc", "bc", 0, 1, 4},
      {"abcabc", "bc", 2, 4, 4},
      {"abcabc", "bc", 5, kNotFound, 4},
      {"abc", "abcd", 0, kNotFound, kNotFound},
      {"abc", "c", 2, 2, 2},
      {"abc", "z", 0, kNotFound, kNotFound},
      {"aaa", "aa", 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.what);
    EXPECT_EQ(QXString(c.text).IndexOf(c.what, c.start), c.indexOf);
    EXPECT_EQ(QXString(c.text).IndexLastOf(c.what), c.indexLastOf);
  }
}

TEST(QXStringTest, CaseInsensitiveSearches) {
  EXPECT_EQ(QXString("Hello World").IndexOfIgnoreCase("WORLD"), 6u);
  EXPECT_EQ(QXString("Hello World").IndexOf("WORLD"), kNotFound);
  EXPECT_EQ(QXString("aBab").IndexLastOfIgnoreCase("AB"), 2u);
  EXPECT_TRUE(QXString("Path/File").ContainsIgnoreCase("file"));
  EXPECT_FALSE(QXString("Path/File").Contains("file"));
}

TEST(QXStringTest, ContainsStartsWithEndsWith) {
  EXPECT_FALSE(QXString().Contains(""));
  EXPECT_TRUE(QXString("a").Contains(""));
  EXPECT_TRUE(QXString().StartsWith(""));
  EXPECT_FALSE(QXString().StartsWith("a"));
  EXPECT_TRUE(QXString("abc").StartsWith(""));
  EXPECT_TRUE(QXString("abc").StartsWith("ab"));
  EXPECT_FALSE(QXString("abc").StartsWith("abcd"));
  EXPECT_FALSE(QXString("abc").EndsWith(""));
  EXPECT_FALSE(QXString().EndsWith(""));
  EXPECT_TRUE(QXString("abc").EndsWith("bc"));
  EXPECT_TRUE(QXString("abc").EndsWith("abc"));
  EXPECT_FALSE(QXString("abc").EndsWith("xabc"));
  EXPECT_FALSE(QXString("abc").EndsWith("b"));
}

TEST(QXStringTest, Substr) {
  EXPECT_EQ(Text(QXString("abcdef").Substr(2, 3)), "cde");
  EXPECT_EQ(Text(QXString("abcdef").Substr(2)), "cdef");
  EXPECT_EQ(Text(QXString("abcdef").Substr(4, 100)), "ef");
  EXPECT_TRUE(QXString("abc").Substr(3).IsEmpty());
}

struct ReplaceCase {
  const char* text;
  const char* what;
  const char* with;
  const char* result;
};

TEST(QXStringTest, ReplaceTable) {
  const ReplaceCase cases[] = {
      {"aaa", "a", "aa", "aaaaaa"},
      {"abc", "x", "y", "abc"},
      {"a///b", "//", "/", "a//b"},
      {"one two one", "one", "1", "1 two 1"},
      {"abc", "b", "", "ac"},
      {"abc", "", "x", "abc"},
      {"", "", "x", ""},
      {"", "a", "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.what);
    EXPECT_EQ(Text(QXString(c.text).Replace(c.what, c.with)), c.result);
  }
  EXPECT_EQ(Text(QXString("aXbxc").ReplaceIgnoreCase("x", "-")), "a-b-c");
  EXPECT_EQ(Text(QXString("Ab").ReplaceIgnoreCase("", "-")), "Ab");
}

TEST(QXStringTest, ReplaceCharsAndCase) {
  EXPECT_EQ(Text(QXString("a:b?c").ReplaceChars(":?", '_')), "a_b_c");
  EXPECT_EQ(Text(QXString("a:b").ReplaceChars(":", 0)), "a:b");
  EXPECT_EQ(Text(QXString("a:b").ReplaceChars("", '_')), "a:b");
  EXPECT_TRUE(QXString().ReplaceChars(":", '_').IsEmpty());
  EXPECT_EQ(Text(QXString("MiXed 1").ToLower()), "mixed 1");
  EXPECT_EQ(Text(QXString("MiXed 1").ToUpper()), "MIXED 1");
}

TEST(QXStringTest, TrimRemovesOnlyTheFourBlanks) {
  EXPECT_TRUE(QXString(" \t\r\n").Trim().IsEmpty());
  EXPECT_EQ(Text(QXString("\vab \n").Trim()), "\vab");
  EXPECT_EQ(Text(QXString("  a b  ").Trim()), "a b");
  EXPECT_TRUE(QXString().Trim().IsEmpty());
}

TEST(StringLibraryTest, Split) {
  auto pieces = [](const char* s, const char* d, bool skip) {
    std::string joined;
    for (const auto& piece : StringLibrary::Split(QXString(s), QXString(d), skip)) joined += "[" + Text(piece) + "]";
    return joined;
  };
  EXPECT_EQ(pieces("a,,b,", ",", true), "[a][b]");
  EXPECT_EQ(pieces("a,,b,", ",", false), "[a][][b]");
  EXPECT_EQ(pieces(",a", ",", false), "[][a]");
  EXPECT_EQ(pieces("abc", ",", false), "[abc]");
  EXPECT_EQ(pieces("a--b--", "--", false), "[a][b]");
  EXPECT_EQ(pieces("", ",", false), "");
  EXPECT_EQ(pieces("a,b", "", false), "[a,b]");
  EXPECT_EQ(pieces("x\ny\n", "\n", true), "[x][y]");
}

TEST(QXStringTest, ParsingFallsBackToTheDefault) {
  EXPECT_EQ(QXString().GetLong(7), 7);
  EXPECT_EQ(QXString("abc").GetLong(7), 7);
  EXPECT_EQ(QXString(" 12x").GetLong(7), 12);
  EXPECT_EQ(QXString("-42").GetLong(7), -42);
  EXPECT_EQ(QXString("4294967297").GetLong(0), 1);
  EXPECT_EQ(QXString("-").GetLong(7), 7);
  EXPECT_EQ(QXString("17").GetULong(3), 17u);
  EXPECT_EQ(QXString("-1").GetULong(3), 0xFFFFFFFFu);
  EXPECT_EQ(QXString("x").GetULong(3), 3u);
  EXPECT_EQ(QXString("z").GetDouble(1.5), 1.5);
  EXPECT_EQ(QXString(" 2.25e1").GetDouble(1.5), 22.5);
}

TEST(QXStringTest, NumbersToText) {
  QXString s;
  EXPECT_EQ(Text(s.FromDword(4294967295u)), "4294967295");
  EXPECT_EQ(Text(s.FromInt(-12)), "-12");
  EXPECT_EQ(Text(s.FromDouble(1.5)), "1.500000");
  // A value too long for the 29 characters of the plain text keeps its full text.
  EXPECT_EQ(Text(s.FromDouble(1e22)), "10000000000000000000000.000000");
}

TEST(QXStringTest, GuidTextRoundTrips) {
  _GUID guid{0xFFFFFFFF12AB34CDul, 0xBEEF, 0x0102, {0xA0, 0x0B, 1, 2, 3, 4, 5, 0xFF}};
  QXString text;
  text.FromGUID(guid);
  EXPECT_EQ(Text(text), "12ab34cd-beef-0102-a00b-0102030405ff");
  bool ok = false;
  _GUID back = text.GetGUID(&ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.Data1, 0x12AB34CDul);
  EXPECT_TRUE(IsEqualGUID(back, guid));

  _GUID upper = QXString("12AB34CD-BEEF-0102-A00B-0102030405FF").GetGUID(&ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(IsEqualGUID(upper, guid));
}

TEST(QXStringTest, BadGuidTextGivesZero) {
  for (const char* text : {"", "12ab34cd-beef-0102", "zz", "12ab34cd-beef-0102-a00b-0102030405"}) {
    SCOPED_TRACE(text);
    bool ok = true;
    _GUID guid = QXString(text).GetGUID(&ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(IsEqualGUID(guid, _GUID{}));
  }
  QXString("zz").GetGUID(nullptr);
}

TEST(QXStringTest, FromFormatLimits) {
  QXString s("old");
  EXPECT_EQ(Text(s.FromFormat("%d-%s", 5, "x")), "5-x");
  EXPECT_TRUE(s.FromFormat(QXString()).IsEmpty());
  EXPECT_EQ(Text(s.FromFormat(QXString("<%s>"), "y")), "<y>");
  std::string longText(600, 'q');
  EXPECT_EQ(s.FromFormat("%s", longText.c_str()).Size(), 510u);
  EXPECT_EQ(Text(s), std::string(510, 'q'));
}

TEST(QXStringTest, UnicodeConversions) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  QXString utf8("h\xC3\xA9llo");  // "héllo"
  QXUnicodeString wide = utf8.GetUnicode();
  ASSERT_EQ(wide.Size(), 5u);
  EXPECT_EQ(wide[1], L'\u00e9');
  EXPECT_EQ(Text(wide.ToUTF8()), "h\xC3\xA9llo");
  // Limited to Size() bytes: cut after the last whole character that fits.
  EXPECT_EQ(Text(wide.GetMultibyteString()), "h\xC3\xA9ll");
  EXPECT_EQ(Text(QXString(L"\u00e9t\u00e9")), "\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(QXString("\xFF\xFE").GetUnicode().IsEmpty());
  EXPECT_TRUE(QXUnicodeString(L"\xD800").ToUTF8().IsEmpty());
  EXPECT_EQ(Text(utf8.ToUTF8()), Text(utf8));
  std::setlocale(LC_CTYPE, "C");
}

TEST(QXUnicodeStringTest, FromUtf8) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  QXUnicodeString s;
  s.FromUTF8("abc");
  EXPECT_TRUE(s == QXUnicodeString(L"abc"));
  s.FromUTF8("abcdef", 2);
  EXPECT_TRUE(s == QXUnicodeString(L"ab"));
  s.FromUTF8(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s.FromUTF8("abc", 0);
  EXPECT_TRUE(s.IsEmpty());
  s.FromUTF8("abc", 0x80000000u);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(QXUnicodeString("x\xC3\xA9") == QXUnicodeString(L"x\u00e9"));
  EXPECT_TRUE(QXUnicodeString(L"abc").ToUTF16(false).IsEmpty());
  std::setlocale(LC_CTYPE, "C");
}

TEST(QXUnicodeStringTest, SharesTheNarrowRules) {
  QXUnicodeString s(L"aaa");
  EXPECT_TRUE(s.Replace(L"a", L"aa") == QXUnicodeString(L"aaaaaa"));
  EXPECT_TRUE(s.Replace(L"", L"x") == s);
  EXPECT_EQ(QXUnicodeString(L"x").IndexOf(L""), 0u);
  EXPECT_EQ(QXUnicodeString().IndexOf(L""), QXUnicodeString::maxLen);
  EXPECT_TRUE(QXUnicodeString(L"AbC").EqualsIgnoreCase(L"aBc"));
  EXPECT_TRUE(QXUnicodeString(L" \tx\r\n").Trim() == QXUnicodeString(L"x"));
  EXPECT_TRUE(QXUnicodeString(L"abc") < QXUnicodeString(L"xy"));
  EXPECT_EQ(QXUnicodeString(L" 12x").GetLong(7), 12);
  QXUnicodeString number;
  EXPECT_TRUE(number.FromInt(-3) == QXUnicodeString(L"-3"));
  EXPECT_TRUE(number.FromDouble(0.5) == QXUnicodeString(L"0.500000"));
  EXPECT_STREQ(QXUnicodeString().ConstData(), L"");
}

TEST(QXUnicodeStringTest, FromFormatLimits) {
  QXUnicodeString s;
  EXPECT_TRUE(s.FromFormat(L"%d/%ls", 4, L"z") == QXUnicodeString(L"4/z"));
  EXPECT_TRUE(s.FromFormat(QXUnicodeString()).IsEmpty());
  std::wstring longText(600, L'q');
  s.FromFormat(L"%ls", longText.c_str());
  EXPECT_LE(s.Size(), 510u);
  std::wstring exact(510, L'q');
  EXPECT_EQ(s.FromFormat(L"%ls", exact.c_str()).Size(), 510u);
}

}  // namespace
