#include "Common/Posix/PathLibrary.h"

#include <string>

#include "Platform/PreferenceFolders.h"

namespace {

const QXString kPathSeparator("/");

// The characters no file name may hold. The table's terminating zero byte is
// processed as an entry too, so a zero byte inside a name is replaced as well.
const char szUnsafeChars[] = {'<', '>', ':', '"', '/', '\\', '|', '?', '*', 0};

constexpr size_t kMaxPathBytes = 4095;

}  // namespace

namespace PathLibrary {

QXString GetFileNameFromPath(const QXString& path, const QXString& sep) {
  const size_t last = path.IndexLastOf(sep);
  if (last == QXString::maxLen || last + sep.Size() >= path.Size()) return path;
  return path.Substr(last + sep.Size());
}

QXString GetDirectoryWithFile(const QXString& dir, const QXString& file, const QXString& sep) {
  if (dir.EndsWith(sep)) return dir + file;
  return dir + sep + file;
}

QXString GetDirectoryWithoutFile(const QXString& path, const QXString& sep) {
  const size_t last = path.IndexLastOf(sep);
  if (last == QXString::maxLen) return QXString();
  return path.Substr(0, last + sep.Size());
}

QXString GetDirectoryPathWithoutLastSlash(const QXString& path, const QXString& sep) {
  if (!path.EndsWith(sep)) return path;
  return path.Substr(0, path.Size() - sep.Size());
}

QXString GetParentDir(const QXString& path, const QXString& sep) {
  return GetDirectoryPathWithoutLastSlash(
      GetDirectoryWithoutFile(GetDirectoryPathWithoutLastSlash(path, sep), sep), sep);
}

QXString CollapsePath(const QXString& path, const QXString& sep) {
  const QXString pattern = sep + ".." + sep;
  QXString text = path;
  for (;;) {
    const size_t p = text.IndexOf(pattern);
    if (p == QXString::maxLen || p == 0) break;
    const size_t name = text.Substr(0, p).IndexLastOf(sep);
    if (name == QXString::maxLen) break;
    text = text.Substr(0, name + 1) + text.Substr(p + pattern.Size());
  }
  return text;
}

QXString RemoveExtension(const QXString& name) {
  const size_t dot = name.IndexOf(".");
  return dot == QXString::maxLen ? name : name.Substr(0, dot);
}

QXString GetExtension(const QXString& name) {
  const size_t dot = name.IndexLastOf(".");
  return dot == QXString::maxLen ? QXString() : name.Substr(dot + 1);
}

QXString GetFileNameWithoutExtensionFromPath(const QXString& path, const QXString& sep) {
  return RemoveExtension(GetFileNameFromPath(path, sep));
}

QXString GetSafeFileName(const QXString& name, const QXString& replacement) {
  if (name.IsEmpty()) return name;
  QXString safe = name;
  for (char unsafe : szUnsafeChars) safe = safe.Replace(QXString(&unsafe, 1), replacement);
  if (safe.EndsWith(".")) safe = safe.Substr(0, safe.Size() - 1);
  return safe;
}

QXString NormalizePath(const QXString& path) {
  return path.Replace("//", "/");
}

QXString GetUserDocumentsDir() {
  const QXString folder(Platform::DocumentsFolder().c_str());
  if (!folder.StartsWith(kPathSeparator)) return QXString();
  QXString documents = folder.Size() > 1 ? GetDirectoryPathWithoutLastSlash(folder, kPathSeparator) : folder;
  return documents.Size() <= kMaxPathBytes ? documents : QXString();
}

}  // namespace PathLibrary
