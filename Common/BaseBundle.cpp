#include "Common/BaseBundle.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/Bundle.h"

namespace Common {

namespace {

// The home folder of a user (the current one for an empty name).
std::optional<std::string> HomeOf(const std::string& user) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error = user.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                           : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<QXString> CreateURLByExpandingTildePath(const QXString& path, bool /*unused*/) {
  std::string text(path.ConstData(), path.Size());
  if (text.empty() || text[0] != '~') return path;

  size_t slash = text.find('/');
  std::string user = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? std::string() : text.substr(slash + 1);

  std::optional<std::string> home = HomeOf(user);
  if (!home) return std::nullopt;
  if (rest.empty()) return QXString(home->c_str());
  if (home->empty() || home->back() != '/') home->push_back('/');
  return QXString((*home + rest).c_str());
}

BaseBundle::BaseBundle() = default;

BaseBundle::~BaseBundle() { BaseBundle::unload(); }

bool BaseBundle::load(const QXString& path) {
  unload();
  if (path.IsEmpty()) return false;
  std::optional<QXString> expanded = CreateURLByExpandingTildePath(path);
  if (!expanded || expanded->IsEmpty()) return false;
  m_bundle = Platform::Bundle::Open(expanded->ConstData());
  if (!m_bundle) return false;
  m_path = path;
  return true;
}

void BaseBundle::unload() {
  Platform::ReleaseBundle(std::move(m_bundle));
  m_path.Clear();
}

bool BaseBundle::isLoaded() const { return m_bundle != nullptr; }

void* BaseBundle::getProcAddress(const char* name) const {
  if (name == nullptr || !m_bundle) return nullptr;
  return m_bundle->GetFunction(name);
}

}  // namespace Common
