#include "Zoetra/PresetStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <plist/plist.h>

#include "Common/RegistryHelper.h"
#include "Platform/PreferenceFolders.h"
#include "Platform/PropertyListFile.h"
#include "Zoetra/EffectSettings.h"

namespace Zoetra {
namespace {

constexpr char kPresetsFolder[] = "com.corvane.zoetra.presets";
constexpr char kPresetFormat[] = "com.corvane.zoetra.preset";
constexpr uint64_t kPresetVersion = 1;
constexpr char kPlistSuffix[] = ".plist";
constexpr char kPresetPathSetting[] = "Preset Path";
// Room left in a 260-byte name for the date and a uniqueness counter.
constexpr size_t kMaxBaseNameLength = 200;

constexpr int32_t kPresetBadArgument = static_cast<int32_t>(0x80070057u);
constexpr int32_t kPresetFailed = static_cast<int32_t>(0x80004005u);

// A folder or file name made from free text: no '/', no leading '.', no NUL.
std::string SafeName(const std::string& text) {
  std::string name;
  for (char c : text) {
    if (c == '\0') break;
    name += c == '/' ? '_' : c;
  }
  if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
  return name;
}

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  struct stat info {};
  return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FixedText(const char* text, size_t capacity) { return std::string(text, strnlen(text, capacity)); }

void CopyName(char* out, const std::string& text) {
  std::memset(out, 0, CEffectPreset::kNameSize);
  std::memcpy(out, text.data(), std::min(text.size(), CEffectPreset::kNameSize - 1));
}

uint64_t NowMicroseconds() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

std::string DateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
  return text;
}

// ---- property-list encoding ----

std::optional<std::string> StringItem(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* value = nullptr;
  plist_get_string_val(node, &value);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  std::free(value);
  return text;
}

std::optional<uint64_t> UintItem(plist_t dict, const char* key) {
  plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_UINT) return std::nullopt;
  uint64_t value = 0;
  plist_get_uint_val(node, &value);
  return value;
}

// A preset read from a file, with the time it was saved.
struct PresetFile {
  CEffectPreset preset;
  uint64_t savedAt = 0;
};

// Decodes a preset file of the given effect; nothing when the text is not a
// complete, well-formed preset of that effect.
std::optional<PresetFile> DecodePreset(const std::string& text, const std::string& family, unsigned int effectId) {
  plist_t root = Platform::ParsePropertyList(text);
  Common::PropertyList owner(root);
  if (root == nullptr || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;

  const auto format = StringItem(root, "Format");
  const auto version = UintItem(root, "Version");
  const auto fileFamily = StringItem(root, "Family");
  const auto fileId = UintItem(root, "EffectId");
  const auto effectName = StringItem(root, "EffectName");
  const auto presetName = StringItem(root, "PresetName");
  const auto flag = UintItem(root, "Flag");
  const auto savedAt = UintItem(root, "SavedAt");
  plist_t params = plist_dict_get_item(root, "Parameters");
  if (!format || *format != kPresetFormat || !version || *version != kPresetVersion) return std::nullopt;
  if (!fileFamily || *fileFamily != family || !fileId || *fileId != effectId) return std::nullopt;
  if (!effectName || !presetName || !flag || *flag > 0xFF || !savedAt) return std::nullopt;
  if (params == nullptr || plist_get_node_type(params) != PLIST_ARRAY) return std::nullopt;

  PresetFile file;
  file.savedAt = *savedAt;
  file.preset.flag = static_cast<unsigned char>(*flag);
  CopyName(file.preset.presetName, *presetName);
  CopyName(file.preset.familyName, *fileFamily);
  CopyName(file.preset.effectName, *effectName);
  const uint32_t count = plist_array_get_size(params);
  if (count > CEffectPreset::kMaxParams) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i) {
    plist_t item = plist_array_get_item(params, i);
    if (item == nullptr || plist_get_node_type(item) != PLIST_DICT) return std::nullopt;
    const auto type = UintItem(item, "Type");
    plist_t dataNode = plist_dict_get_item(item, "Data");
    if (!type || *type > UINT32_MAX || dataNode == nullptr || plist_get_node_type(dataNode) != PLIST_DATA) {
      return std::nullopt;
    }
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(dataNode, &bytes, &length);
    EffectParam param{};
    const bool fits = length == sizeof param.data;
    if (fits) std::memcpy(param.data, bytes, sizeof param.data);
    std::free(bytes);
    if (!fits) return std::nullopt;
    param.type = static_cast<uint32_t>(*type);
    file.preset.AddParam(&param);
  }
  return file;
}

std::string EncodePreset(const CEffectPreset& preset, const std::string& family, unsigned int effectId,
                         uint64_t savedAt) {
  plist_t root = plist_new_dict();
  Common::PropertyList owner(root);
  plist_dict_set_item(root, "Format", plist_new_string(kPresetFormat));
  plist_dict_set_item(root, "Version", plist_new_uint(kPresetVersion));
  plist_dict_set_item(root, "Family", plist_new_string(family.c_str()));
  plist_dict_set_item(root, "EffectId", plist_new_uint(effectId));
  plist_dict_set_item(root, "EffectName",
                      plist_new_string(FixedText(preset.effectName, CEffectPreset::kNameSize).c_str()));
  plist_dict_set_item(root, "PresetName",
                      plist_new_string(FixedText(preset.presetName, CEffectPreset::kNameSize).c_str()));
  plist_dict_set_item(root, "Flag", plist_new_uint(preset.flag));
  plist_dict_set_item(root, "SavedAt", plist_new_uint(savedAt));
  plist_t params = plist_new_array();
  for (const EffectParam& param : preset.params) {
    plist_t item = plist_new_dict();
    plist_dict_set_item(item, "Type", plist_new_uint(param.type));
    plist_dict_set_item(item, "Data", plist_new_data(reinterpret_cast<const char*>(param.data), sizeof param.data));
    plist_array_append_item(params, item);
  }
  plist_dict_set_item(root, "Parameters", params);
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  std::string text = xml != nullptr ? std::string(xml, length) : std::string();
  plist_to_xml_free(xml);
  return text;
}

// ---- files ----

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes `bytes` into a temporary file of `folder` and links it in as the
// first free name of "<base>.plist", "<base> (2).plist"...; answers the name
// used (without ".plist"), or nothing.
std::optional<std::string> WriteNewFile(const std::string& folder, const std::string& base,
                                        const std::function<std::string(const std::string& name)>& encode) {
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string name = attempt == 1 ? base : base + " (" + std::to_string(attempt) + ")";
    const std::string fileName = SafeName(name) + kPlistSuffix;
    const std::string target = folder + fileName;
    if (access(target.c_str(), F_OK) == 0) continue;

    std::string temporary = folder + ".preset-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return std::nullopt;
    const bool written = WriteAll(fd, encode(name)) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
      unlink(temporary.c_str());
      return std::nullopt;
    }
    // link() never replaces: a preset saved meanwhile under the same name wins
    // and this one takes the next name.
    const int linked = link(temporary.c_str(), target.c_str());
    const int linkError = errno;
    unlink(temporary.c_str());
    if (linked == 0) return name;
    if (linkError != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// The most recently saved valid preset of the effect in `folder`.
std::optional<PresetFile> NewestPreset(const std::string& folder, const std::string& family,
                                       unsigned int effectId) {
  std::optional<PresetFile> newest;
  std::string newestName;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return newest;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name[0] == '.' || name.size() <= std::strlen(kPlistSuffix) ||
        name.compare(name.size() - std::strlen(kPlistSuffix), std::string::npos, kPlistSuffix) != 0) {
      continue;
    }
    const std::optional<std::string> text = Platform::ReadPropertyListFile(folder + name);
    if (!text) continue;
    std::optional<PresetFile> file = DecodePreset(*text, family, effectId);
    if (!file) continue;
    if (!newest || file->savedAt > newest->savedAt || (file->savedAt == newest->savedAt && name > newestName)) {
      newest = std::move(file);
      newestName = name;
    }
  }
  closedir(dir);
  return newest;
}

// The file a "Preset Path" value names: absolute paths as they are, anything
// else a file name inside the effect's folder (never a path leading out of it).
std::optional<std::string> ResolvePresetPath(const std::string& folder, const std::string& path) {
  if (path.empty()) return std::nullopt;
  if (path[0] == '/') return path;
  if (path.find('/') != std::string::npos || path == "." || path == "..") return std::nullopt;
  const std::string direct = folder + path;
  if (access(direct.c_str(), F_OK) == 0) return direct;
  return direct + kPlistSuffix;
}

}  // namespace

std::string PresetFolder(const std::string& family, unsigned int effectId, bool create) {
  std::string folder;
  if (!Platform::FindPreferencesFolder(Platform::kUserDomain, create, folder)) return std::string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string parts[] = {kPresetsFolder, SafeName(BaseFamily(family)), std::to_string(effectId)};
  for (const std::string& part : parts) {
    folder += part;
    if (create && !MakeFolder(folder)) return std::string();
    folder += '/';
  }
  return folder;
}

int32_t SavePreset(const std::string& family, unsigned int effectId, CEffectPreset* preset) {
  if (preset == nullptr || family.empty()) return kPresetBadArgument;
  const std::string base = BaseFamily(family);
  const std::string presetFamily = FixedText(preset->familyName, CEffectPreset::kNameSize);
  if (!presetFamily.empty() && BaseFamily(presetFamily) != base) return kPresetBadArgument;
  if (preset->params.size() > CEffectPreset::kMaxParams) return kPresetBadArgument;

  const std::string folder = PresetFolder(base, effectId, true);
  if (folder.empty()) return kPresetFailed;
  std::string effectName = FixedText(preset->effectName, CEffectPreset::kNameSize);
  if (effectName.empty()) effectName = "Preset";
  if (effectName.size() > kMaxBaseNameLength) effectName.resize(kMaxBaseNameLength);

  const uint64_t savedAt = NowMicroseconds();
  auto encode = [&](const std::string& presetName) {
    CEffectPreset named = *preset;
    CopyName(named.presetName, presetName);
    return EncodePreset(named, base, effectId, savedAt);
  };
  const std::optional<std::string> name = WriteNewFile(folder, effectName + " " + DateText(), encode);
  if (!name) return kPresetFailed;
  CopyName(preset->presetName, *name);
  if (presetFamily.empty()) CopyName(preset->familyName, base);
  return kPresetOk;
}

int32_t LoadPreset(const std::string& family, unsigned int effectId, const std::string& path,
                   CEffectPreset* preset) {
  if (preset == nullptr || family.empty()) return kPresetBadArgument;
  const std::string base = BaseFamily(family);
  const std::string folder = PresetFolder(base, effectId, false);
  std::optional<PresetFile> file;
  if (!path.empty()) {
    const std::optional<std::string> resolved = ResolvePresetPath(folder, path);
    if (!resolved || (folder.empty() && (*resolved)[0] != '/')) return kPresetFailed;
    const std::optional<std::string> text = Platform::ReadPropertyListFile(*resolved);
    if (text) file = DecodePreset(*text, base, effectId);
  } else if (!folder.empty()) {
    file = NewestPreset(folder, base, effectId);
  }
  if (!file) return kPresetFailed;
  *preset = file->preset;
  return kPresetOk;
}

CPresetStore::CPresetStore(std::string family, unsigned int effectId)
    : m_family(std::move(family)), m_effectId(effectId) {
  AnswerInterface(IID_IUnknown, static_cast<IPresetStore*>(this));
}

int32_t CPresetStore::Load(int, CEffectPreset* preset, int) {
  const std::string path = ReadEffectSetting(m_family, m_effectId, kPresetPathSetting).value_or(std::string());
  return LoadPreset(m_family, m_effectId, path, preset);
}

int32_t CPresetStore::Save(int, CEffectPreset* preset, int) { return SavePreset(m_family, m_effectId, preset); }

}  // namespace Zoetra
