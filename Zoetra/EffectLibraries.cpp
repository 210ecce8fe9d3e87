#include "Zoetra/EffectLibraries.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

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

// Whether a descriptor answered by a library can be used.
bool IsWellFormed(const EffectLibraryDescriptor* descriptor) {
  if (descriptor == nullptr || descriptor->version != kEffectLibraryVersion) return false;
  if (descriptor->family == nullptr || descriptor->createEffect == nullptr) return false;
  const size_t length = strnlen(descriptor->family, kMaxFamilyLength + 1);
  return length > 0 && length <= kMaxFamilyLength;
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

bool EffectLibraries::LoadLibrary(const std::string& path, Library* library) {
  std::unique_ptr<Platform::Bundle> bundle = Platform::Bundle::Open(path);
  if (!bundle) return false;
  auto entry = bundle->GetFunction<GetEffectLibraryFunc>(kEffectLibraryEntryPoint);
  const EffectLibraryDescriptor* descriptor = entry != nullptr ? entry() : nullptr;
  if (!IsWellFormed(descriptor)) {
    Platform::ReleaseBundle(std::move(bundle));
    return false;
  }
  library->bundle = std::move(bundle);
  library->descriptor = descriptor;
  library->family = descriptor->family;
  return true;
}

void EffectLibraries::ScanLocked() {
  if (m_scanned) return;
  m_scanned = true;
  if (m_folder.empty()) return;
  for (const std::string& name : CandidateBundles(m_folder)) {
    Library library;
    if (!LoadLibrary(m_folder + "/" + name, &library)) continue;
    const bool duplicate = std::any_of(m_libraries.begin(), m_libraries.end(),
                                       [&](const Library& known) { return known.family == library.family; });
    if (duplicate) {
      Platform::ReleaseBundle(std::move(library.bundle));
      continue;
    }
    m_libraries.push_back(std::move(library));
  }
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

bool EffectLibraries::CanUnload() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::all_of(m_libraries.begin(), m_libraries.end(),
                     [](const Library& library) { return LibraryCanUnload(library.descriptor); });
}

}  // namespace Zoetra
