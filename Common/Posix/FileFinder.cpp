#include "Common/Posix/FileFinder.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Posix/FileLibrary.h"
#include "Common/Posix/PathLibrary.h"
#include "Platform/Subprocess.h"

namespace {

const QXString kPathSeparator("/");

// The directory that glob(3) searches in, for the directory functions below:
// glob has no directory argument and changing the working directory would
// affect every thread.
thread_local int t_globDirectory = -1;

void* OpenInGlobDirectory(const char* name) {
  int fd = openat(t_globDirectory, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) close(fd);
  return dir;
}

dirent* ReadGlobDirectory(void* dir) {
  return readdir(static_cast<DIR*>(dir));
}

void CloseGlobDirectory(void* dir) {
  closedir(static_cast<DIR*>(dir));
}

int StatInGlobDirectory(const char* name, struct stat* st) {
  return fstatat(t_globDirectory, name, st, 0);
}

int LstatInGlobDirectory(const char* name, struct stat* st) {
  return fstatat(t_globDirectory, name, st, AT_SYMLINK_NOFOLLOW);
}

// Closes the directory descriptor and releases glob's results on every path.
class GlobInDirectory {
 public:
  explicit GlobInDirectory(int directory) : m_directory(directory) {
    t_globDirectory = directory;
    m_result.gl_opendir = OpenInGlobDirectory;
    m_result.gl_readdir = ReadGlobDirectory;
    m_result.gl_closedir = CloseGlobDirectory;
    m_result.gl_stat = StatInGlobDirectory;
    m_result.gl_lstat = LstatInGlobDirectory;
  }
  GlobInDirectory(const GlobInDirectory&) = delete;
  GlobInDirectory& operator=(const GlobInDirectory&) = delete;
  ~GlobInDirectory() {
    if (m_expanded) globfree(&m_result);
    t_globDirectory = -1;
    close(m_directory);
  }

  // The names that match pattern, sorted; those of the wanted kind only.
  std::vector<std::string> Expand(const char* pattern, bool directories) {
    std::vector<std::string> names;
    m_expanded = true;
    if (glob(pattern, GLOB_ALTDIRFUNC | GLOB_BRACE, nullptr, &m_result) != 0) return names;
    for (size_t i = 0; i < m_result.gl_pathc; ++i) {
      struct stat st {};
      const char* name = m_result.gl_pathv[i];
      if (fstatat(m_directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (directories ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) names.emplace_back(name);
    }
    return names;
  }

 private:
  int m_directory;
  bool m_expanded = false;
  glob_t m_result{};
};

// Adds every regular file below `dir` (already open as `directory`, which is
// closed here) in the order the directory lists them, descending into each
// subdirectory as it is met; symbolic links are not followed.
void AddFilesBelow(int directory, const QXString& dir, Vector<QXString>& files) {
  DIR* listing = fdopendir(directory);
  if (listing == nullptr) {
    close(directory);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st {};
    if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const QXString path = PathLibrary::GetDirectoryWithFile(dir, entry->d_name, kPathSeparator);
    if (S_ISREG(st.st_mode)) {
      files.add(path);
    } else if (S_ISDIR(st.st_mode)) {
      int sub = openat(dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) AddFilesBelow(sub, path, files);
    }
  }
  closedir(listing);
}

}  // namespace

namespace FileFinder {

bool exec(const Vector<QXString>& argv, QXString& output) {
  output.Clear();
  std::vector<std::string> args;
  for (const QXString& arg : argv) args.emplace_back(arg.ConstData(), arg.Size());
  std::string text;
  Platform::SubprocessOptions options;
  options.captureOutput = true;
  options.discardErrors = true;
  if (!Platform::RunProcess(args, options, &text)) return false;
  output = QXString(text.data(), text.size());
  return true;
}

Vector<QXString> FindFilesInDir(const QXString& pattern, const QXString& dir, bool fullPaths, bool directories) {
  Vector<QXString> found;
  const QXString d = PathLibrary::CollapsePath(dir, kPathSeparator);
  if (d.IsEmpty() || pattern.IsEmpty()) return found;
  int directory = open(d.ConstData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return found;
  GlobInDirectory globber(directory);
  for (const std::string& name : globber.Expand(pattern.ConstData(), directories)) {
    const QXString text(name.data(), name.size());
    found.add(fullPaths ? PathLibrary::GetDirectoryWithFile(d, text, kPathSeparator) : text);
  }
  return found;
}

Vector<QXString> FindFilesOrFolders(const QXString& pattern, const QXString& dir, bool fullPaths,
                                    bool directories) {
  return FindFilesInDir(pattern, dir, fullPaths, directories);
}

Vector<QXString> FindFilesInSubDir(const QXString&, const QXString& dir, bool) {
  Vector<QXString> files;
  if (!FileLibrary::IsDirectoryExists(dir)) return files;
  // As find does with its starting point, a symbolic link named without a
  // trailing "/" is not followed.
  int directory = open(dir.ConstData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory >= 0) AddFilesBelow(directory, dir, files);
  return files;
}

}  // namespace FileFinder
