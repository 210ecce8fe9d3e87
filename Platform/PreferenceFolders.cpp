#include "Platform/PreferenceFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include "Platform/InstallPaths.h"

namespace Platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() { return Environment("HOME"); }

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// ${variable:-$HOME/fallback}/, ignoring a relative value as the
// base-directory convention asks; empty when there is no home either.
std::string BaseFolder(const char* variable, const char* fallback) {
  const std::string base = Environment(variable);
  if (IsAbsolute(base)) return WithSlash(base);
  const std::string home = HomeFolder();
  return IsAbsolute(home) ? WithSlash(home) + fallback : "";
}

std::string ConfigFolder() { return BaseFolder("XDG_CONFIG_HOME", ".config/"); }

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every missing folder of `path` with `mode`; true when it is a folder.
bool MakeFolders(const std::string& path, mode_t mode) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return IsFolder(path);
}

// The value of one line of user-dirs.dirs, XDG_DOCUMENTS_DIR="$HOME/Docs":
// quoted, backslash escapes, "$HOME" only at the start. Empty when invalid.
std::string DocumentsFromLine(const std::string& line) {
  static const std::string kKey = "XDG_DOCUMENTS_DIR=\"";
  if (line.compare(0, kKey.size(), kKey) != 0) return "";
  std::string value;
  std::size_t i = kKey.size();
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  if (i == line.size()) return "";
  if (value.compare(0, 6, "$HOME/") == 0 || value == "$HOME") return HomeFolder() + value.substr(5);
  return value.empty() || value.front() != '/' ? "" : value;
}

}  // namespace

std::string UserPreferencesFolder() {
  const std::string config = ConfigFolder();
  return config.empty() ? "" : config + "Corvane/Preferences/";
}

std::string LocalPreferencesFolder() { return InstallRootPrefix() + "/Library/Preferences/"; }

std::string NetworkPreferencesFolder() { return LocalPreferencesFolder() + "Network/"; }

std::string TemporaryFolder() { return "/tmp/"; }

std::string DocumentsFolder() {
  std::string documents;
  const std::string config = ConfigFolder();
  std::ifstream dirs(config.empty() ? "" : config + "user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    const std::string value = DocumentsFromLine(line);
    if (!value.empty()) documents = value;
  }
  return WithSlash(documents.empty() ? WithSlash(HomeFolder()) + "Documents" : documents);
}

std::string UserCacheFolder() {
  const std::string cache = BaseFolder("XDG_CACHE_HOME", ".cache/");
  return cache.empty() ? cache : cache + "Corvane/";
}

bool FindPreferencesFolder(short domain, bool create, std::string& folder) {
  mode_t mode;
  if (domain == kUserDomain) {
    folder = UserPreferencesFolder();
    mode = 0700;
  } else if (domain == kLocalDomain) {
    folder = LocalPreferencesFolder();
    mode = 0755;
  } else {
    return false;
  }
  if (folder.empty()) return false;  // no home to build on
  return create ? MakeFolders(folder, mode) : IsFolder(folder);
}

}  // namespace Platform
