#include "Common/Posix/FileLibrary.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Common/Posix/PathLibrary.h"
#include "Platform/Subprocess.h"

namespace {

const QXString kPathSeparator("/");

// Paths that RemoveFolder never removes.
const char* const denyList[] = {"/", ".", "/*", "*"};

std::string Arg(const QXString& text) {
  return std::string(text.ConstData(), text.Size());
}

// Runs a file-system command with "--" before its path operands, so that no
// path is taken for an option.
bool Run(std::vector<std::string> command, const std::vector<QXString>& paths) {
  command.push_back("--");
  for (const QXString& path : paths) command.push_back(Arg(path));
  return Platform::RunCommand(command);
}

bool IsDenied(const QXString& path) {
  for (const char* denied : denyList) {
    if (path.EqualsIgnoreCase(denied)) return true;
  }
  return false;
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

namespace FileLibrary {

bool IsFileExists(const QXString& path, bool directory) {
  if (path.IsEmpty()) return false;
  struct stat st {};
  if (stat(path.ConstData(), &st) != 0) return false;
  return directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

bool IsDirectoryExists(const QXString& path) {
  return IsFileExists(path, true);
}

QXString readFile(const QXString& path) {
  if (path.IsEmpty()) return QXString();
  File file(std::fopen(path.ConstData(), "rb"));
  struct stat st {};
  if (!file || fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    return QXString();
  }
  const auto size = static_cast<size_t>(st.st_size);
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
  if (!bytes || std::fread(bytes.get(), 1, size, file.get()) != size) return QXString();
  return QXString(bytes.get(), size);
}

bool writeFile(const QXString& content, const QXString& path, bool append) {
  if (path.IsEmpty()) return false;
  File file(std::fopen(path.ConstData(), append ? "ab" : "wb"));
  if (!file) return false;
  bool written = content.IsEmpty() ||
                 std::fwrite(content.ConstData(), 1, content.Size(), file.get()) == content.Size();
  // A write that only fails when the buffered bytes reach the disk fails too.
  return std::fclose(file.release()) == 0 && written;
}

bool CreateDirectory(const QXString& path, bool recursive) {
  return recursive ? Run({"mkdir", "-p"}, {path}) : Run({"mkdir"}, {path});
}

bool CopyFile(const QXString& src, const QXString& dst) {
  if (!IsFileExists(src)) return false;
  return Run({"cp", "-f"}, {src, dst});
}

bool CopyFolder(const QXString& src, const QXString& dst, bool) {
  if (!IsDirectoryExists(src)) return false;
  struct stat st {};
  if (lstat(dst.ConstData(), &st) == 0 && (st.st_mode & 0xA000) != 0) RemoveFolder(dst);
  // The contents of src end up in dst whether or not dst exists: the parents
  // of dst are made, then "src/." is copied into it.
  const QXString contents = PathLibrary::GetDirectoryWithFile(src, ".", kPathSeparator);
  if (!Run({"mkdir", "-p"}, {dst}) || !Run({"cp", "-R"}, {contents, dst})) return false;
  return Run({"touch"}, {dst});
}

bool RemoveFolder(const QXString& path) {
  if (!IsDirectoryExists(path)) return true;
  const QXString collapsed = PathLibrary::CollapsePath(path, kPathSeparator);
  if (collapsed.IsEmpty() || IsDenied(collapsed)) return false;
  return Run({"rm", "-rf"}, {collapsed});
}

bool RemoveFile(const QXString& path) {
  if (path.IsEmpty()) return false;
  return Run({"rm", "-f"}, {path});
}

bool RemoveEmptyDirectory(const QXString& path) {
  if (!IsDirectoryExists(path)) return true;
  return Run({"rmdir"}, {path});
}

bool CreateShortCut(const QXString& target, const QXString& link) {
  if (target.IsEmpty() || link.IsEmpty()) return false;
  if (!IsFileExists(target) && !IsDirectoryExists(target)) return false;
  return Run({"ln", "-sf"}, {target, link});
}

}  // namespace FileLibrary
