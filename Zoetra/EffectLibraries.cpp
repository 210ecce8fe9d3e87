#include "Zoetra/EffectLibraries.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/Bundle.h"

namespace Zoetra {
namespace {

constexpr char kBundleSuffix[] = ".bundle";
// Bundles of the same folder that are not effect libraries.
constexpr const char* kNotLibraries[] = {"Zoetra.bundle", "TarrowClient.bundle"};
// Longest family name accepted from a descriptor.
constexpr size_t kMaxFamilyLength = 255;

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

// Names of the candidate bundles in `folder`, in name order.
std::vector<std::string> CandidateBundles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name[0] == '.' || !EndsWith(name, kBundleSuffix)) continue;
    if (std::find(std::begin(kNotLibraries), std::end(kNotLibraries), name) != std::end(kNotLibraries)) continue;
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Why a descriptor answered by a library cannot be used; nothing when it can.
std::optional<std::string> DescriptorFault(const EffectLibraryDescriptor* descriptor) {
  if (descriptor == nullptr) return "\"" + std::string(kEffectLibraryEntryPoint) + "\" answered no descriptor";
  if (descriptor->version != kEffectLibraryVersion) {
    return "its descriptor has version " + std::to_string(descriptor->version) + ", this manager reads version " +
           std::to_string(kEffectLibraryVersion);
  }
  if (descriptor->family == nullptr) return "its descriptor names no family";
  const size_t length = strnlen(descriptor->family, kMaxFamilyLength + 1);
  if (length == 0) return "its descriptor's family name is empty";
  if (length > kMaxFamilyLength) {
    return "its descriptor's family name is longer than " + std::to_string(kMaxFamilyLength) + " characters";
  }
  if (descriptor->createEffect == nullptr) return "its descriptor has no create function";
  if (descriptor->effectCount == 0) return "its descriptor declares no effects";
  return std::nullopt;
}

bool LibraryCanUnload(const EffectLibraryDescriptor* descriptor) {
  return descriptor->canUnload == nullptr || descriptor->canUnload();
}

}  // namespace

EffectLibraries::EffectLibraries(std::string folder) : m_folder(std::move(folder)) {}

EffectLibraries::~EffectLibraries() {
  for (Library& library : m_libraries) {
    if (!LibraryCanUnload(library.descriptor)) library.bundle->KeepLoaded();
    Platform::ReleaseBundle(std::move(library.bundle));
  }
}

std::optional<std::string> EffectLibraries::LoadLibrary(const std::string& path, Library* library) {
  Platform::Bundle::Opening opening = Platform::Bundle::TryOpen(path);
  if (!opening.bundle) return opening.error;
  auto entry = opening.bundle->GetFunction<GetEffectLibraryFunc>(kEffectLibraryEntryPoint);
  const EffectLibraryDescriptor* descriptor = entry != nullptr ? entry() : nullptr;
  std::optional<std::string> fault = entry != nullptr
                                         ? DescriptorFault(descriptor)
                                         : "it exports no \"" + std::string(kEffectLibraryEntryPoint) + "\"";
  if (fault) {
    Platform::ReleaseBundle(std::move(opening.bundle));
    return fault;
  }
  library->bundle = std::move(opening.bundle);
  library->descriptor = descriptor;
  library->family = descriptor->family;
  return std::nullopt;
}

void EffectLibraries::ScanLocked() {
  if (m_scanned) return;
  m_scanned = true;
  if (m_folder.empty()) return;
  for (const std::string& name : CandidateBundles(m_folder)) {
    Library library;
    std::optional<std::string> refusal = LoadLibrary(m_folder + "/" + name, &library);
    if (!refusal) refusal = FamilyTakenLocked(library.family);
    if (refusal) {
      Platform::ReleaseBundle(std::move(library.bundle));
      m_records.push_back({name, std::string(), 0, *refusal});
      continue;
    }
    m_records.push_back({name, library.family, library.descriptor->effectCount, std::string()});
    m_libraries.push_back(std::move(library));
  }
}

std::optional<std::string> EffectLibraries::FamilyTakenLocked(const std::string& family) const {
  for (const BundleRecord& record : m_records) {
    if (record.refusal.empty() && record.family == family) {
      return "family \"" + family + "\" is already answered by " + record.bundle;
    }
  }
  return std::nullopt;
}

IVideoEffect* EffectLibraries::CreateEffect(const char* family, unsigned int effectId) {
  if (family == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  ScanLocked();
  for (const Library& library : m_libraries) {
    if (library.family != family) continue;
    if (effectId >= library.descriptor->effectCount) return nullptr;
    return library.descriptor->createEffect(effectId);
  }
  return nullptr;
}

std::vector<EffectLibraries::Family> EffectLibraries::Families() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ScanLocked();
  std::vector<Family> families;
  for (const Library& library : m_libraries) families.push_back({library.family, library.descriptor->effectCount});
  return families;
}

std::vector<EffectLibraries::BundleRecord> EffectLibraries::Bundles() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ScanLocked();
  return m_records;
}

bool EffectLibraries::CanUnload() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::all_of(m_libraries.begin(), m_libraries.end(),
                     [](const Library& library) { return LibraryCanUnload(library.descriptor); });
}

}  // namespace Zoetra
