// Property lists that no reader may hand to the parser, for the tests of the
// readers: one nested so deep that the parser, which frees its trees
// recursively, would overflow the stack, and one larger than the size limit.
// Both are otherwise well-formed and hold the given entries.
#pragma once

#include <string>

namespace TestPlist {

// The depth of the deep property list: 3.75 MB of arrays, under the size limit.
constexpr int kDeep = 250000;

// `depth` arrays, each inside the one before.
inline std::string NestedArrays(int depth) {
  std::string text;
  text.reserve(static_cast<size_t>(depth) * 15);
  for (int i = 0; i < depth; ++i) text += "<array>";
  for (int i = 0; i < depth; ++i) text += "</array>";
  return text;
}

// An XML property list whose root dictionary holds `entries` (XML text) and
// then `key` with the XML value `value`.
inline std::string Dictionary(const std::string& entries, const std::string& key, const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries + "<key>" + key +
         "</key>" + value + "\n</dict>\n</plist>\n";
}

// `entries`, then arrays nested kDeep deep.
inline std::string DeepDictionary(const std::string& entries = std::string()) {
  return Dictionary(entries, "Deep", NestedArrays(kDeep));
}

// `entries`, then a string of 5 MiB.
inline std::string HugeDictionary(const std::string& entries = std::string()) {
  return Dictionary(entries, "Padding", "<string>" + std::string(5 << 20, 'x') + "</string>");
}

}  // namespace TestPlist
