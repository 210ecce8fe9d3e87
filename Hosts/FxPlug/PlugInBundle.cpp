/*
 * Reads a bundle's plug-in list from Contents/Info.plist with libplist and loads its executable to
 * resolve the instance-making entry point. Load checks the whole list before opening the
 * executable, so a bundle with a bad list is never loaded. The resulting object owns the list and
 * the bundle, and gives the bundle back through Platform::ReleaseBundle when destroyed.
 */
#include "Hosts/FxPlug/PlugInBundle.h"

#include <plist/plist.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "Platform/Bundle.h"
#include "Platform/InstallPaths.h"
#include "Platform/PropertyListFile.h"

namespace FxEmulation {
namespace {

// Frees a parsed property list.
struct PlistTree {
  // Null when the file was unreadable or unparsable; since the destructor frees only a non-null
  // tree, each early return in ReadPlugInList frees whatever was parsed.
  plist_t root;
  ~PlistTree() {
    if (root != nullptr) plist_free(root);
  }
};

// True only for a string node with non-empty text; libplist returns a heap copy, which is freed
// once it has been copied. An empty string still overwrites `out` before false is answered.
bool ReadString(plist_t dict, const char* key, std::string* out) {
  plist_t node = plist_dict_get_item(dict, key);
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return false;
  char* text = nullptr;
  plist_get_string_val(node, &text);
  if (text == nullptr) return false;
  *out = text;
  std::free(text);
  return !out->empty();
}

// The class name must be an identifier and the UUID in 8-4-4-4-12 hex form; effectFamily and
// effectId are optional and keep their defaults when absent or of another type.
bool ReadEntry(plist_t dict, PlugInClass* entry, std::string* why) {
  static const std::regex kClassName("[A-Za-z_][A-Za-z0-9_]*");
  static const std::regex kUuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  if (plist_get_node_type(dict) != PLIST_DICT) {
    *why = "an entry that is not a dictionary";
    return false;
  }
  if (!ReadString(dict, kFxPlugClassNameKey, &entry->className) || !std::regex_match(entry->className, kClassName)) {
    *why = "an entry without a usable class name";
    return false;
  }
  if (!ReadString(dict, kFxPlugDisplayNameKey, &entry->displayName) || !ReadString(dict, kFxPlugGroupKey, &entry->group) ||
      !ReadString(dict, kFxPlugUniqueIdKey, &entry->uniqueId) || !std::regex_match(entry->uniqueId, kUuid)) {
    *why = entry->className + " without a display name, group or UUID";
    return false;
  }
  ReadString(dict, "effectFamily", &entry->effectFamily);
  plist_t id = plist_dict_get_item(dict, "effectId");
  if (id != nullptr && plist_get_node_type(id) == PLIST_UINT) {
    uint64_t value = 0;
    plist_get_uint_val(id, &value);
    entry->effectId = static_cast<long long>(value);
  }
  return true;
}

}  // namespace

bool ReadPlugInList(const std::string& path, std::vector<PlugInClass>* classes, std::string* error) {
  std::optional<std::string> text = Platform::ReadPropertyListFile(path + "/Contents/Info.plist");
  PlistTree tree{text ? Platform::ParsePropertyList(*text) : nullptr};
  if (tree.root == nullptr || plist_get_node_type(tree.root) != PLIST_DICT) {
    *error = "no readable Info.plist in " + path;
    return false;
  }
  plist_t list = plist_dict_get_item(tree.root, kFxPlugPlugInListKey);
  // A missing list, a non-array and an empty array all count as zero and fail alike.
  const uint32_t count = list != nullptr && plist_get_node_type(list) == PLIST_ARRAY ? plist_array_get_size(list) : 0;
  if (count == 0) {
    *error = path + ": Info.plist lists no plug-in classes";
    return false;
  }
  // Entries fill a local vector that is moved out only when every one passes, so `classes` is
  // untouched on failure.
  std::vector<PlugInClass> read(count);
  std::set<std::string> names, ids;
  for (uint32_t i = 0; i < count; ++i) {
    std::string why;
    if (!ReadEntry(plist_array_get_item(list, i), &read[i], &why)) {
      *error = path + ": the plug-in list has " + why;
      return false;
    }
    // Checked entry by entry, so the first repeat stops the read and the message names the later
    // entry's class.
    if (!names.insert(read[i].className).second || !ids.insert(read[i].uniqueId).second) {
      *error = path + ": the plug-in list names " + read[i].className + " or its UUID twice";
      return false;
    }
  }
  *classes = std::move(read);
  return true;
}

std::string DefaultBundlePath() {
  return Platform::InstallRootPrefix() + "/" + FXHOST_PLUGIN_FOLDER + "/TransitionsFx.bundle";
}

LoadedPlugInBundle::LoadedPlugInBundle(std::vector<PlugInClass> classes, std::unique_ptr<Platform::Bundle> bundle,
                                       FxPlugCreateInstanceFunc create)
    : m_classes(std::move(classes)), m_bundle(std::move(bundle)), m_create(create) {}

LoadedPlugInBundle::~LoadedPlugInBundle() { Platform::ReleaseBundle(std::move(m_bundle)); }

const PlugInClass* LoadedPlugInBundle::FindClass(const std::string& className) const {
  for (const PlugInClass& entry : m_classes) {
    if (entry.className == className) return &entry;
  }
  return nullptr;
}

std::shared_ptr<LoadedPlugInBundle> LoadedPlugInBundle::Load(const std::string& path, std::string* error) {
  std::vector<PlugInClass> classes;
  if (!ReadPlugInList(path, &classes, error)) return nullptr;
  Platform::Bundle::Opening opening = Platform::Bundle::TryOpen(path);
  if (!opening.bundle) {
    *error = path + ": the executable does not load: " + opening.error;
    return nullptr;
  }
  auto create = opening.bundle->GetFunction<FxPlugCreateInstanceFunc>(kFxPlugCreateEntryPoint);
  if (create == nullptr) {
    *error = path + ": no entry point " + kFxPlugCreateEntryPoint;
    Platform::ReleaseBundle(std::move(opening.bundle));
    return nullptr;
  }
  // The private constructor keeps make_shared out; Load is the way to get a loaded bundle.
  return std::shared_ptr<LoadedPlugInBundle>(
      new LoadedPlugInBundle(std::move(classes), std::move(opening.bundle), create));
}

}  // namespace FxEmulation
