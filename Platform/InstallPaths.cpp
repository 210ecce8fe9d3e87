#include "Platform/InstallPaths.h"

#include <cstdlib>

namespace Platform {

namespace {
constexpr char kSharedFolder[] = "/Library/Application Support/Corvane/Common";
}  // namespace

std::string InstallRootPrefix() {
  const char* root = std::getenv("CORVANE_ROOT");
  std::string prefix = root ? root : "";
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  return prefix;
}

std::string InstallRoot() {
  std::string prefix = InstallRootPrefix();
  return prefix.empty() ? "/" : prefix;
}

std::string SharedFolder() { return InstallRootPrefix() + kSharedFolder; }

}  // namespace Platform
