#include "Common/LaunchApplication.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "Platform/Bundle.h"
#include "Platform/Subprocess.h"

namespace Common {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string LaunchArgument(const QXString& arg) {
  std::string text(arg.ConstData());
  if (text.find(' ') != std::string::npos) return "\"" + text + "\"";
  return text;
}

}  // namespace

bool LaunchApplication(const QXString& path, const std::vector<QXString>& args, pid_t* launched) {
  if (path.IsEmpty()) return false;
  std::optional<Platform::BundleInfo> info = Platform::BundleInfo::Read(path.ConstData());
  if (!info || !IsExecutableFile(info->ExecutablePath())) return false;

  std::vector<std::string> argv{info->ExecutablePath()};
  for (const QXString& arg : args) {
    if (!arg.IsEmpty()) argv.push_back(LaunchArgument(arg));
  }
  return Platform::LaunchDetached(info->ExecutablePath(), argv, launched);
}

}  // namespace Common
