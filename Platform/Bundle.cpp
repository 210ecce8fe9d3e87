#include "Platform/Bundle.h"

#include <dlfcn.h>
#include <plist/plist.h>

#include <cstdlib>
#include <utility>

#include "Platform/PropertyListFile.h"

namespace Platform {

namespace {

constexpr char kInfoPlist[] = "/Contents/Info.plist";
constexpr char kExecutableFolder[] = "/Contents/Linux/";

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::optional<std::string> StringValue(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  char* value = nullptr;
  plist_get_string_val(node, &value);
  if (value == nullptr) return std::nullopt;
  std::string result(value);
  free(value);
  return result;
}

// A file name inside Contents/Linux: no folder part, nothing that climbs out.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

// Owns the parsed property list.
struct BundleInfo::Plist {
  explicit Plist(plist_t root) : root(root) {}
  ~Plist() { plist_free(root); }
  Plist(const Plist&) = delete;
  Plist& operator=(const Plist&) = delete;
  plist_t root;
};

BundleInfo::BundleInfo(std::string path, std::string executablePath, std::unique_ptr<Plist> plist)
    : m_path(std::move(path)), m_executablePath(std::move(executablePath)), m_plist(std::move(plist)) {}
BundleInfo::BundleInfo(BundleInfo&&) noexcept = default;
BundleInfo& BundleInfo::operator=(BundleInfo&&) noexcept = default;
BundleInfo::~BundleInfo() = default;

std::optional<BundleInfo> BundleInfo::Read(const std::string& givenPath) {
  if (givenPath.empty()) return std::nullopt;
  std::string path = WithoutTrailingSlash(givenPath);
  const std::optional<std::string> xml = ReadPropertyListFile(path + kInfoPlist);
  if (!xml) return std::nullopt;

  plist_t root = ParsePropertyList(*xml);
  if (root == nullptr) return std::nullopt;
  auto plist = std::make_unique<Plist>(root);
  if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;

  std::optional<std::string> executable = StringValue(plist_dict_get_item(root, "CFBundleExecutable"));
  if (!executable || !IsPlainFileName(*executable)) return std::nullopt;
  std::string executablePath = path + kExecutableFolder + *executable;
  return BundleInfo(std::move(path), std::move(executablePath), std::move(plist));
}

std::optional<std::string> BundleInfo::GetString(const char* key) const {
  if (key == nullptr) return std::nullopt;
  return StringValue(plist_dict_get_item(m_plist->root, key));
}

std::optional<std::vector<std::string>> BundleInfo::GetStringArray(const char* key) const {
  if (key == nullptr) return std::nullopt;
  plist_t array = plist_dict_get_item(m_plist->root, key);
  if (array == nullptr || plist_get_node_type(array) != PLIST_ARRAY) return std::nullopt;
  std::vector<std::string> items;
  uint32_t count = plist_array_get_size(array);
  for (uint32_t i = 0; i < count; ++i) {
    if (auto item = StringValue(plist_array_get_item(array, i))) items.push_back(std::move(*item));
  }
  return items;
}

std::unique_ptr<Bundle> Bundle::Open(const std::string& path) { return TryOpen(path).bundle; }

Bundle::Opening Bundle::TryOpen(const std::string& path) {
  std::optional<BundleInfo> info = BundleInfo::Read(path);
  if (!info) return {nullptr, "it has no Contents/Info.plist naming its executable"};
  void* handle = dlopen(info->ExecutablePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* loader = dlerror();
    return {nullptr, "its executable does not load: " + std::string(loader ? loader : "no reason given")};
  }
  return {std::unique_ptr<Bundle>(new Bundle(std::move(*info), handle)), std::string()};
}

Bundle::~Bundle() {
  if (!m_keepLoaded) dlclose(m_handle);
}

void* Bundle::GetFunction(const char* name) const {
  if (name == nullptr) return nullptr;
  return dlsym(m_handle, name);
}

bool Bundle::CanUnloadNow() const {
  auto canUnload = GetFunction<bool (*)()>("CanUnloadDLLNow");
  return canUnload == nullptr || canUnload();
}

void ReleaseBundle(std::unique_ptr<Bundle> bundle) {
  if (bundle && !bundle->CanUnloadNow()) bundle->KeepLoaded();
}

}  // namespace Platform
