// PropertyListFile: the one way the system reads a property-list file
// (preferences and settings, presets, a bundle's Info.plist). The parser,
// libplist, frees, copies and writes its trees recursively, and parses the
// binary form recursively too, so a deeply nested file would overflow the
// stack, and a huge file costs time and memory. The bytes are therefore read
// with a size limit and checked for nesting depth before the parser sees
// them. Only the XML form is read: the system writes no other.
#pragma once

#include <sys/stat.h>

#include <plist/plist.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// The largest property-list file read.
constexpr size_t kMaxPropertyListBytes = 4 << 20;
// The deepest nesting of elements accepted; the files the system writes nest
// at most five deep (<plist><dict><array><dict><data>).
constexpr int kMaxPropertyListDepth = 64;

// Why `text` is not handed to the parser ("it is larger than 4194304 bytes",
// "its elements nest deeper than 64", "it is a binary property list", "it
// holds a NUL byte", ...), or nothing when it may be. The depth is counted the way the parser reads
// the text: comments, CDATA sections, processing instructions, the document
// type and quoted attribute values hold no elements.
std::optional<std::string> PropertyListProblem(std::string_view text);

// The tree of `text`, owned by the caller; null when it fails the checks of
// PropertyListProblem or does not parse.
plist_t ParsePropertyList(std::string_view text);

// Decides whether an opened file may be read, from its path and status.
using FileFilter = bool (*)(const std::string& path, const struct stat& status);

// The bytes of the regular file at `path`: nothing when it is missing, not a
// regular file (a FIFO is never waited on), larger than
// kMaxPropertyListBytes, unreadable, or refused by `accept` when given.
std::optional<std::string> ReadPropertyListFile(const std::string& path, FileFilter accept = nullptr);

}  // namespace Platform
