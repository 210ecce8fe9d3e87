#include "Common/RegistryHelper.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Common/Base64.h"
#include "Platform/PreferenceFolders.h"
#include "Platform/PropertyListFile.h"

namespace {

// File names are the maker's reverse-domain prefix, the normalised key and this suffix.
constexpr char kFilePrefix[] = "com.corvane.";
constexpr char kFileSuffix[] = ".plist";
constexpr char kNetworkSubfolder[] = "Network/";

}  // namespace

// There is no preferences cache on this system, so nothing is flushed after a
// write: the next read sees the file itself.

namespace Common {
namespace {

std::string JoinPath(const std::string& folder, const std::string& fileName) {
  if (folder.empty()) return "";
  return folder.back() == '/' ? folder + fileName : folder + '/' + fileName;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FolderOfDomain(short domain) {
  std::string folder;
  return Platform::FindPreferencesFolder(domain, false, folder) ? folder : "";
}

// A folder with the sticky bit ("/tmp/") is one that anyone may put files in.
bool IsSharedFolder(const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0;
}

// In a shared folder only a file of this user or of the super-user is taken
// for a preference file: anyone else's could override this user's values.
bool IsTrustedFile(const std::string& path, const struct stat& file) {
  if (file.st_uid == geteuid() || file.st_uid == 0) return true;
  return !IsSharedFolder(FolderOf(path));
}

// The bytes of a trusted regular file of at most the property-list size
// limit; nothing for a missing, untrusted, oversized or unreadable file or
// for a folder.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  return Platform::ReadPropertyListFile(path, IsTrustedFile);
}

// A dictionary parsed from property-list bytes that pass the size and depth
// checks, or null.
PropertyList ParseDictionary(const std::string& bytes) {
  PropertyList owned(Platform::ParsePropertyList(bytes));
  if (!owned || plist_get_node_type(owned.get()) != PLIST_DICT) return nullptr;
  return owned;
}

// The entry of a dictionary when it has the given type (borrowed), or null.
plist_t EntryOfType(plist_t dict, const std::string& name, plist_type type) {
  if (dict == nullptr) return nullptr;
  plist_t entry = plist_dict_get_item(dict, name.c_str());
  return entry != nullptr && plist_get_node_type(entry) == type ? entry : nullptr;
}

std::optional<std::string> StringEntry(plist_t dict, const std::string& name) {
  plist_t entry = EntryOfType(dict, name, PLIST_STRING);
  if (entry == nullptr) return std::nullopt;
  char* text = nullptr;
  plist_get_string_val(entry, &text);
  if (text == nullptr) return std::nullopt;
  std::string value(text);
  std::free(text);
  return value;
}

// Calls `visit` with the name and value of every string entry of a dictionary.
void ForEachString(plist_t dict, const std::function<void(const char*, const char*)>& visit) {
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(dict, &iter);
  if (iter == nullptr) return;
  for (;;) {
    char* name = nullptr;
    plist_t entry = nullptr;
    plist_dict_next_item(dict, iter, &name, &entry);
    if (entry == nullptr) {
      std::free(name);
      break;
    }
    if (name != nullptr && plist_get_node_type(entry) == PLIST_STRING) {
      char* text = nullptr;
      plist_get_string_val(entry, &text);
      if (text != nullptr) visit(name, text);
      std::free(text);
    }
    std::free(name);
  }
  std::free(iter);
}

// Collects the names of the string values of a dictionary into a set.
void AppendKeyName(plist_t dict, std::set<QXString>& names) {
  ForEachString(dict, [&names](const char* name, const char*) { names.insert(QXString(name)); });
}

// Writes all of `bytes` to a fresh file beside `path` and renames it over
// `path`, so that the file is either the old one or the whole new one.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string temporary = FolderOf(path) + "/.com.corvane.XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool written = done == bytes.size() && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (written && closed) {
    FixPermissions(temporary);
    if (rename(temporary.c_str(), path.c_str()) == 0) return true;
  }
  unlink(temporary.c_str());
  return false;
}

// The dictionary a value goes into: the root, or the subkey's dictionary.
plist_t TargetDictionary(plist_t root, const char* subkey) {
  return subkey == nullptr ? root : EntryOfType(root, subkey, PLIST_DICT);
}

// Sets name -> value (inside `subkey` when given) in the file of a folder.
// The new text is read back before it replaces the file, so a value the
// property-list format cannot carry is refused instead of spoiling the file.
bool WriteValue(const std::string& folder, const std::string& fileName, const char* subkey, const char* name,
                const char* value) {
  PropertyList root = GetDictionaryAtPath(folder, fileName);
  if (!root) root.reset(plist_new_dict());
  if (subkey != nullptr) {
    plist_t existing = EntryOfType(root.get(), subkey, PLIST_DICT);
    plist_dict_set_item(root.get(), subkey, existing != nullptr ? plist_copy(existing) : plist_new_dict());
  }
  plist_dict_set_item(TargetDictionary(root.get(), subkey), name, plist_new_string(value));

  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (xml == nullptr) return false;
  const std::string bytes(xml, length);
  plist_to_xml_free(xml);

  PropertyList check = ParseDictionary(bytes);
  if (!check || StringEntry(TargetDictionary(check.get(), subkey), name) != std::string(value)) return false;
  return ReplaceFile(JoinPath(folder, fileName), bytes);
}

bool WriteValueInDomain(short domain, const std::string& fileName, const char* subkey, const char* name,
                        const char* value) {
  std::string folder;
  if (!Platform::FindPreferencesFolder(domain, true, folder)) return false;
  return WriteValue(folder, fileName, subkey, name, value);
}

}  // namespace

PropertyList GetDictionaryAtPath(const std::string& folder, const std::string& fileName) {
  const std::string path = JoinPath(folder, fileName);
  if (path.empty()) return nullptr;
  const std::optional<std::string> bytes = ReadWholeFile(path);
  return bytes ? ParseDictionary(*bytes) : nullptr;
}

PropertyList GetDictionaryAtDomain(short domain, const std::string& fileName) {
  return GetDictionaryAtPath(FolderOfDomain(domain), fileName);
}

PropertyList GetRegistrySubkeyAtPath(const std::string& folder, const std::string& fileName,
                                     const std::string& subkey) {
  PropertyList root = GetDictionaryAtPath(folder, fileName);
  plist_t entry = EntryOfType(root.get(), subkey, PLIST_DICT);
  return PropertyList(entry != nullptr ? plist_copy(entry) : nullptr);
}

PropertyList GetRegistrySubkeyAtDomain(short domain, const std::string& fileName, const std::string& subkey) {
  return GetRegistrySubkeyAtPath(FolderOfDomain(domain), fileName, subkey);
}

std::optional<std::string> GetRegistryKeyAtPath(const std::string& folder, const std::string& fileName,
                                                const std::string& name) {
  PropertyList root = GetDictionaryAtPath(folder, fileName);
  return StringEntry(root.get(), name);
}

std::optional<std::string> GetRegistryKeyAtDomain(short domain, const std::string& fileName,
                                                  const std::string& name) {
  return GetRegistryKeyAtPath(FolderOfDomain(domain), fileName, name);
}

void FixPermissions(const std::string& filePath) {
  struct stat folder {};
  if (stat(FolderOf(filePath).c_str(), &folder) != 0) return;
  if (chown(filePath.c_str(), folder.st_uid, folder.st_gid) != 0) {
    // Only the super-user may give a file away; the bits below still apply.
  }
  // A folder's execute bits mean "may search"; on a preference file they
  // would mean "may run", so only the read and write bits are carried over.
  // In a shared folder such as "/tmp/" no one else may change the file.
  mode_t mode = folder.st_mode & 0666;
  if ((folder.st_mode & S_ISVTX) != 0) mode &= ~static_cast<mode_t>(0022);
  chmod(filePath.c_str(), mode);
}

}  // namespace Common

namespace {

// The folders a read looks in, in order: "/tmp/", the user domain, the local
// domain and (for single values and subkeys) the local "Network/" subfolder.
std::vector<std::string> ReadFolders(bool withNetwork) {
  std::vector<std::string> folders{Platform::TemporaryFolder(), Platform::UserPreferencesFolder(),
                                   Platform::LocalPreferencesFolder()};
  if (withNetwork) folders.push_back(Platform::LocalPreferencesFolder() + kNetworkSubfolder);
  return folders;
}

std::string FileNameOfKey(const char* key) {
  char normalized[RegistryHelper::kMaxNormalizedKey + 1];
  RegistryHelper::Normalize(normalized, key);
  return std::string(kFilePrefix) + normalized + kFileSuffix;
}

bool AnyNull(std::initializer_list<const char*> texts) {
  for (const char* text : texts)
    if (text == nullptr) return true;
  return false;
}

QXString ToText(const std::optional<std::string>& value) {
  return value ? QXString(value->data(), value->size()) : QXString();
}

QXMemoryBuffer DecodeBinary(const QXString& text) {
  QXMemoryBuffer buffer;
  if (text.IsEmpty()) return buffer;
  std::vector<unsigned char> bytes(Base64EstimateDecodedDataSize(text.Size()));
  std::size_t size = bytes.size();
  if (Base64DecodeData(text.ConstData(), text.Size(), bytes.data(), &size)) buffer.init(bytes.data(), size);
  return buffer;
}

// The Base64 text of a buffer in lines of 64; nothing when encoding fails.
std::optional<QXString> EncodeBinary(const QXMemoryBuffer& value) {
  constexpr std::size_t kLineLength = 64;
  std::vector<char> text(Base64EstimateEncodedDataSize(value.size, kLineLength));
  std::size_t size = text.size();
  if (!Base64EncodeData(value.data, value.size, text.data(), &size, kLineLength)) return std::nullopt;
  return QXString(text.data(), size);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void RegistryHelper::Normalize(char* out, const char* key) {
  std::size_t length = 0;
  for (const char* c = key; c != nullptr && *c != '\0' && length < kMaxNormalizedKey; ++c) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    if (ch < 0x80 && std::isalnum(ch)) {
      out[length++] = static_cast<char>(std::tolower(ch));
    } else if (ch == '-' || ch == '.' || ch == '_') {
      out[length++] = static_cast<char>(ch);
    } else if (ch == '/' || ch == '\\') {
      out[length++] = '.';
    }
  }
  out[length] = '\0';
}

bool RegistryHelper::SetRegistryKey(const QXString& key, const QXString& name, const QXString& value) {
  return SetRegistryKey(key.ConstData(), name.ConstData(), value.ConstData(), Platform::kUserDomain);
}

bool RegistryHelper::SetRegistryKey(const char* key, const char* name, const char* value, short domain) {
  if (AnyNull({key, name, value})) return false;
  return Common::WriteValueInDomain(domain, FileNameOfKey(key), nullptr, name, value);
}

bool RegistryHelper::SetRegistrySubkey(const QXString& key, const QXString& subkey, const QXString& name,
                                       const QXString& value, short domain) {
  return SetRegistrySubkey(key.ConstData(), subkey.ConstData(), name.ConstData(), value.ConstData(), domain);
}

bool RegistryHelper::SetRegistrySubkey(const char* key, const char* subkey, const char* name, const char* value,
                                       short domain) {
  if (AnyNull({key, subkey, name, value})) return false;
  return Common::WriteValueInDomain(domain, FileNameOfKey(key), subkey, name, value);
}

bool RegistryHelper::SetRegistryKeyAtPath(const QXString& key, const QXString& name, const QXString& value,
                                          const QXString& folder) {
  return SetRegistryKeyAtPath(key.ConstData(), name.ConstData(), value.ConstData(), folder.ConstData());
}

bool RegistryHelper::SetRegistryKeyAtPath(const char* key, const char* name, const char* value,
                                          const char* folder) {
  if (AnyNull({key, name, value, folder}) || *folder == '\0') return false;
  return Common::WriteValue(folder, FileNameOfKey(key), nullptr, name, value);
}

bool RegistryHelper::SetRegistrySubkeyAtPath(const char* key, const char* subkey, const char* name,
                                             const char* value, const char* folder) {
  if (AnyNull({key, subkey, name, value, folder}) || *folder == '\0') return false;
  return Common::WriteValue(folder, FileNameOfKey(key), subkey, name, value);
}

bool RegistryHelper::FullSetRegistryKey(const QXString& key, const QXString& name, const QXString& value) {
  SetRegistryKey(key.ConstData(), name.ConstData(), value.ConstData(), Platform::kLocalDomain);
  return SetRegistryKey(key, name, value);
}

QXString RegistryHelper::GetRegistryKey(const QXString& key, const QXString& name) {
  const std::string fileName = FileNameOfKey(key.ConstData());
  for (const std::string& folder : ReadFolders(true)) {
    std::optional<std::string> value = Common::GetRegistryKeyAtPath(folder, fileName, name.ConstData());
    if (value) return ToText(value);
  }
  return QXString();
}

bool RegistryHelper::GetRegistryKey(const char* key, const char* name, char* out, int size) {
  if (AnyNull({key, name, out}) || size <= 0) return false;
  const QXString value = GetRegistryKey(QXString(key), QXString(name));
  if (value.IsEmpty() || value.Size() >= static_cast<std::size_t>(size)) return false;
  std::memcpy(out, value.ConstData(), value.Size() + 1);
  return true;
}

QXString RegistryHelper::GetRegistryKeyAtPath(const QXString& key, const QXString& name, const QXString& folder) {
  if (folder.IsEmpty()) return QXString();
  return ToText(Common::GetRegistryKeyAtPath(folder.ConstData(), FileNameOfKey(key.ConstData()), name.ConstData()));
}

std::map<QXString, QXString> RegistryHelper::GetRegistrySubkeyValues(const QXString& key, const QXString& subkey) {
  std::map<QXString, QXString> values;
  const std::string fileName = FileNameOfKey(key.ConstData());
  for (const std::string& folder : ReadFolders(true)) {
    Common::PropertyList dict = Common::GetRegistrySubkeyAtPath(folder, fileName, subkey.ConstData());
    if (!dict) continue;
    Common::ForEachString(dict.get(), [&values](const char* name, const char* value) {
      values[QXString(name)] = QXString(value);
    });
    break;
  }
  return values;
}

std::set<QXString> RegistryHelper::EnumRegistryKeys(const QXString& key) {
  std::set<QXString> names;
  const std::string fileName = FileNameOfKey(key.ConstData());
  for (const std::string& folder : ReadFolders(false)) {
    Common::PropertyList root = Common::GetDictionaryAtPath(folder, fileName);
    if (root) Common::AppendKeyName(root.get(), names);
  }
  return names;
}

std::set<QXString> RegistryHelper::EnumRegistryKeysAtPath(const QXString& key, const QXString& folder) {
  std::set<QXString> names;
  if (folder.IsEmpty()) return names;
  Common::PropertyList root = Common::GetDictionaryAtPath(folder.ConstData(), FileNameOfKey(key.ConstData()));
  if (root) Common::AppendKeyName(root.get(), names);
  return names;
}

QXMemoryBuffer RegistryHelper::GetRegistryKeyBinary(const QXString& key, const QXString& name) {
  return DecodeBinary(GetRegistryKey(key, name));
}

QXMemoryBuffer RegistryHelper::GetRegistryKeyBinaryAtPath(const QXString& key, const QXString& name,
                                                          const QXString& folder) {
  return DecodeBinary(GetRegistryKeyAtPath(key, name, folder));
}

bool RegistryHelper::SetRegistryKeyBinary(const QXString& key, const QXString& name, const QXMemoryBuffer& value) {
  const std::optional<QXString> text = EncodeBinary(value);
  return text && SetRegistryKey(key, name, *text);
}

bool RegistryHelper::FullSetRegistryKeyBinary(const QXString& key, const QXString& name,
                                              const QXMemoryBuffer& value) {
  const std::optional<QXString> text = EncodeBinary(value);
  return text && FullSetRegistryKey(key, name, *text);
}

bool RegistryHelper::SetRegistryKeyUnicode(const QXUnicodeString& key, const QXUnicodeString& name,
                                           const QXUnicodeString& value) {
  return SetRegistryKey(key.ToUTF8(), name.ToUTF8(), value.ToUTF8());
}

QXUnicodeString RegistryHelper::GetRegistryKeyUnicode(const QXUnicodeString& key, const QXUnicodeString& name) {
  const QXString value = GetRegistryKey(key.ToUTF8(), name.ToUTF8());
  QXUnicodeString result;
  if (value.IsSet()) result.FromUTF8(value.ConstData());
  return result;
}

bool RegistryHelper::FullSetRegistryKeyUnicode(const QXUnicodeString& key, const QXUnicodeString& name,
                                               const QXUnicodeString& value) {
  return FullSetRegistryKey(key.ToUTF8(), name.ToUTF8(), value.ToUTF8());
}

bool RegistryHelper::RemoveRegistryKeyValue(const QXString& key, const QXString& name) {
  return SetRegistryKey(key, name, QXString());
}

QXString RegistryHelper::EncodeToHex(const QXString& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.Size() * 2);
  for (std::size_t i = 0; i < bytes.Size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return QXString(hex.data(), hex.size());
}

QXString RegistryHelper::DecodeFromHex(const QXString& hex) {
  if (hex.IsEmpty() || hex.Size() % 2 != 0) return QXString();
  std::string bytes;
  bytes.reserve(hex.Size() / 2);
  for (std::size_t i = 0; i < hex.Size(); i += 2) {
    const int high = HexDigitValue(hex[i]);
    const int low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return QXString();
    bytes += static_cast<char>(high << 4 | low);
  }
  return QXString(bytes.data(), bytes.size());
}
