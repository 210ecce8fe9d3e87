#include "Tools/OutputCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <variant>

namespace Tools {

namespace {

// Device and inode of an existing file, else the absolute path that the file
// to come will have.
using Identity = std::variant<std::pair<dev_t, ino_t>, std::string>;

std::pair<dev_t, ino_t> FileIdentity(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// The folders outputs go into, each looked at once (frame sequences are long).
class OutputFolders {
 public:
  // Why no file can be made in the folder of `path`, or empty.
  std::string Problem(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (m_resolved.count(folder)) return std::string();
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    if (error) return error.message();
    if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    m_resolved.emplace(folder, resolved.string());
    return std::string();
  }
  // The absolute path of `path` with its folder resolved; Problem(path) was empty.
  std::string Resolved(const std::string& path) const {
    return m_resolved.at(FolderOf(path)) + "/" + path.substr(path.rfind('/') + 1);
  }

 private:
  static std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
  }

  std::map<std::string, std::string> m_resolved;  // folder as written -> resolved
};

}  // namespace

Status CheckOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  std::map<Identity, std::string> seen;  // identity -> "the input a.png"
  for (const std::string& input : inputs) {
    struct stat status {};
    if (stat(input.c_str(), &status) == 0) seen.emplace(FileIdentity(status), "the input " + input);
  }
  OutputFolders folders;
  for (const std::string& output : outputs) {
    std::string problem = folders.Problem(output);
    struct stat status {};
    const bool exists = stat(output.c_str(), &status) == 0;
    if (problem.empty() && exists && S_ISDIR(status.st_mode)) problem = "it is a folder";
    if (!problem.empty()) return Status::Error("cannot write " + output + ": " + problem);
    const Identity identity = exists ? Identity(FileIdentity(status)) : Identity(folders.Resolved(output));
    const auto [entry, added] = seen.emplace(identity, "the output " + output);
    if (!added) return Status::Error("cannot write " + output + ": it is the same file as " + entry->second);
  }
  return Status::Ok();
}

}  // namespace Tools
