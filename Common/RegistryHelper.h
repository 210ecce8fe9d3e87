#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <plist/plist.h>

#include "Common/QXMemoryBuffer.h"
#include "Common/QXString.h"

// A registry-like store of named string values kept in XML property-list
// files in the preference folders. A registry-style key ("Software\Example")
// selects one file, "com.corvane.<normalised key>.plist"; in its root
// dictionary value names map to strings, and a subkey is a dictionary of
// further name/value strings. Binary values are stored as Base64 text.
//
// Reads look in a fixed order, first hit wins, so that a value can be
// overridden for testing, per user or per machine: "/tmp/", the user domain,
// the local domain, then the local domain's "Network/" subfolder. Writes go to
// the user domain unless a domain or folder is given; each one rereads and
// rewrites the whole file, and replaces it in one step, so a reader never sees
// a half-written file. All operations are static; the class holds no state.
class RegistryHelper {
public:
  // Normalised keys are cut to this many characters.
  static constexpr std::size_t kMaxNormalizedKey = 259;

  static bool SetRegistryKey(const QXString& key, const QXString& name, const QXString& value);
  static bool SetRegistryKey(const char* key, const char* name, const char* value, short domain);
  static bool SetRegistrySubkey(const QXString& key, const QXString& subkey, const QXString& name,
                                const QXString& value, short domain);
  static bool SetRegistrySubkey(const char* key, const char* subkey, const char* name, const char* value,
                                short domain);
  // The path forms write into the given folder and create nothing.
  static bool SetRegistryKeyAtPath(const QXString& key, const QXString& name, const QXString& value,
                                   const QXString& folder);
  static bool SetRegistryKeyAtPath(const char* key, const char* name, const char* value, const char* folder);
  static bool SetRegistrySubkeyAtPath(const char* key, const char* subkey, const char* name, const char* value,
                                      const char* folder);
  // Writes in the local domain, then in the user domain; answers the latter.
  static bool FullSetRegistryKey(const QXString& key, const QXString& name, const QXString& value);

  // Empty when the value is found nowhere.
  static QXString GetRegistryKey(const QXString& key, const QXString& name);
  // False when the value is not set or it and its terminator do not fit in size bytes.
  static bool GetRegistryKey(const char* key, const char* name, char* out, int size);
  static QXString GetRegistryKeyAtPath(const QXString& key, const QXString& name, const QXString& folder);
  // Every string value of the first subkey dictionary found.
  static std::map<QXString, QXString> GetRegistrySubkeyValues(const QXString& key, const QXString& subkey);
  // Names of the string values in "/tmp/", the user and the local domain.
  static std::set<QXString> EnumRegistryKeys(const QXString& key);
  static std::set<QXString> EnumRegistryKeysAtPath(const QXString& key, const QXString& folder);

  // Binary values: Base64 text in lines of 64 characters, each ending in CR LF.
  // Reads give an empty buffer for an empty or undecodable text.
  static QXMemoryBuffer GetRegistryKeyBinary(const QXString& key, const QXString& name);
  static QXMemoryBuffer GetRegistryKeyBinaryAtPath(const QXString& key, const QXString& name,
                                                   const QXString& folder);
  static bool SetRegistryKeyBinary(const QXString& key, const QXString& name, const QXMemoryBuffer& value);
  static bool FullSetRegistryKeyBinary(const QXString& key, const QXString& name, const QXMemoryBuffer& value);

  // Wide text, stored as UTF-8 (converted in the current locale).
  static bool SetRegistryKeyUnicode(const QXUnicodeString& key, const QXUnicodeString& name,
                                    const QXUnicodeString& value);
  static QXUnicodeString GetRegistryKeyUnicode(const QXUnicodeString& key, const QXUnicodeString& name);
  static bool FullSetRegistryKeyUnicode(const QXUnicodeString& key, const QXUnicodeString& name,
                                        const QXUnicodeString& value);

  // Writes the empty string for the name in the user domain (the entry stays).
  static bool RemoveRegistryKeyValue(const QXString& key, const QXString& name);

  // Two upper-case hex digits per byte, high nibble first.
  static QXString EncodeToHex(const QXString& bytes);
  // Empty for empty or odd-length text or a character that is not a hex digit.
  static QXString DecodeFromHex(const QXString& hex);

  // Letters (lower-cased), digits, '-', '.' and '_' stay; '/' and '\' become
  // '.'; everything else is dropped; the result is cut to kMaxNormalizedKey
  // characters. `out` holds at least kMaxNormalizedKey + 1 bytes.
  static void Normalize(char* out, const char* key);
};

namespace Common {

// A property-list node owned by the caller.
struct PropertyListDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PropertyList = std::unique_ptr<void, PropertyListDeleter>;

// The root dictionary of a preference file, or null when the file is missing,
// unreadable, refused by the checks of Platform/PropertyListFile.h (larger
// than 4 MiB, nested too deep, not XML) or its root is not a dictionary. In a folder with the sticky bit
// ("/tmp/") only a file of this user or of the super-user is read. The domain forms look in the
// domain's preferences folder; `fileName` may name a file in a subfolder.
PropertyList GetDictionaryAtDomain(short domain, const std::string& fileName);
PropertyList GetDictionaryAtPath(const std::string& folder, const std::string& fileName);

// A copy of the subkey dictionary of a preference file, or null.
PropertyList GetRegistrySubkeyAtDomain(short domain, const std::string& fileName, const std::string& subkey);
PropertyList GetRegistrySubkeyAtPath(const std::string& folder, const std::string& fileName,
                                     const std::string& subkey);

// The string value of a name in a preference file, or nothing.
std::optional<std::string> GetRegistryKeyAtDomain(short domain, const std::string& fileName,
                                                  const std::string& name);
std::optional<std::string> GetRegistryKeyAtPath(const std::string& folder, const std::string& fileName,
                                                const std::string& name);

// Gives the file the owner, group and read/write permission bits of the
// folder that holds it; in a folder with the sticky bit ("/tmp/") group and
// others never get write permission. Failures are ignored.
void FixPermissions(const std::string& filePath);

}  // namespace Common
