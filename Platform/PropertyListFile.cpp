#include "Platform/PropertyListFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace Platform {

namespace {

constexpr size_t kNone = std::string_view::npos;

// Where `text` at `at` starts with `prefix`.
bool StartsAt(std::string_view text, size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// The first position at or after `from` where `found` holds, or kNone. With
// `quotes`, text between double quotes is passed over whole, as the parser
// does within tags; a quote left open gives kNone.
template <class Found>
size_t Scan(std::string_view text, size_t from, bool quotes, Found found) {
  for (size_t i = from; i < text.size(); ++i) {
    if (found(i)) return i;
    if (quotes && text[i] == '"') {
      i = text.find('"', i + 1);
      if (i == kNone) return kNone;
    }
  }
  return kNone;
}

size_t FindString(std::string_view text, size_t from, std::string_view target, bool quotes) {
  return Scan(text, from, quotes, [&](size_t i) { return StartsAt(text, i, target); });
}

size_t FindAny(std::string_view text, size_t from, std::string_view chars, bool quotes) {
  return Scan(text, from, quotes, [&](size_t i) { return chars.find(text[i]) != kNone; });
}

// Just past `length` characters found at `at`, or kNone when nothing was found.
size_t Past(size_t at, size_t length) { return at == kNone ? kNone : at + length; }

// The end of a document type declaration whose name ends before `from`: at
// its '>', or at "]>" when it holds an internal subset.
size_t DoctypeEnd(std::string_view text, size_t from) {
  const size_t stop = FindAny(text, from, "[>", true);
  if (stop == kNone || text[stop] == '>') return Past(stop, 1);
  return Past(FindString(text, stop, "]>", true), 2);
}

// A tag starting with '<' at `at`: the name runs to white space or an angle
// bracket, then the tag runs to its '>' past quoted values.
struct Tag {
  size_t end = kNone;  // just past the '>'
  bool closing = false;
  bool empty = false;
};

Tag ReadTag(std::string_view text, size_t at) {
  Tag tag;
  const size_t nameEnd = FindAny(text, at + 1, " \r\n\t<>", false);
  if (nameEnd == kNone) return tag;
  const size_t close = text[nameEnd] == '>' ? nameEnd : FindAny(text, nameEnd, "<>", true);
  if (close == kNone || text[close] != '>') return tag;
  tag.end = close + 1;
  tag.closing = text[at + 1] == '/';
  tag.empty = text[close - 1] == '/';
  return tag;
}

// Why the nesting of the XML text cannot be accepted, or nothing.
std::optional<std::string> DepthProblem(std::string_view text) {
  int depth = 0;
  for (size_t at = text.find('<'); at != kNone; ) {
    size_t end = kNone;
    if (StartsAt(text, at, "<?")) {
      end = Past(FindString(text, at + 2, "?>", true), 2);
    } else if (StartsAt(text, at, "<!--")) {
      end = Past(FindString(text, at + 4, "-->", false), 3);
    } else if (StartsAt(text, at, "<![CDATA[")) {
      end = Past(FindString(text, at + 9, "]]>", false), 3);
    } else if (StartsAt(text, at, "<!DOCTYPE")) {
      end = DoctypeEnd(text, at + 9);
    } else if (StartsAt(text, at, "<!")) {
      return "it holds an unknown declaration";
    } else {
      const Tag tag = ReadTag(text, at);
      end = tag.end;
      if (tag.closing) depth = depth > 0 ? depth - 1 : 0;
      else if (!tag.empty && ++depth > kMaxPropertyListDepth) {
        return "its elements nest deeper than " + std::to_string(kMaxPropertyListDepth);
      }
    }
    if (end == kNone) return std::string("it is not well-formed XML");
    at = text.find('<', end);
  }
  return std::nullopt;
}

// All bytes of `fd` when there are at most `limit`.
std::optional<std::string> ReadAtMost(int fd, size_t limit) {
  std::string bytes;
  char chunk[16384];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<size_t>(n) > limit) return std::nullopt;
    bytes.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

std::optional<std::string> PropertyListProblem(std::string_view text) {
  if (text.empty()) return std::string("it is empty");
  if (text.size() > kMaxPropertyListBytes) {
    return "it is larger than " + std::to_string(kMaxPropertyListBytes) + " bytes";
  }
  if (StartsAt(text, 0, "bplist")) return std::string("it is a binary property list");
  // XML allows no NUL character; the parser takes one into a string, whose
  // reading then fails an assertion inside the parser's library.
  if (text.find('\0') != std::string_view::npos) return std::string("it holds a NUL byte");
  return DepthProblem(text);
}

plist_t ParsePropertyList(std::string_view text) {
  if (PropertyListProblem(text)) return nullptr;
  plist_t root = nullptr;
  plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
  return root;
}

std::optional<std::string> ReadPropertyListFile(const std::string& path, FileFilter accept) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<uint64_t>(status.st_size) <= kMaxPropertyListBytes && (!accept || accept(path, status))) {
    bytes = ReadAtMost(fd, kMaxPropertyListBytes);
  }
  close(fd);
  return bytes;
}

}  // namespace Platform
