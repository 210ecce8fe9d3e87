// PathLibrary: string operations on POSIX paths held as QXString text, and the
// user's documents folder. The functions that take a separator handle a
// one-character separator and are called with kPathSeparator.
#pragma once

#include "Common/QXString.h"

namespace PathLibrary {

// The text after the last sep; the whole path when there is none or the path
// ends with it.
QXString GetFileNameFromPath(const QXString& path, const QXString& sep);
// dir + file, with one sep between them ("/" + file for an empty dir).
QXString GetDirectoryWithFile(const QXString& dir, const QXString& file, const QXString& sep);
// The text up to and including the last sep; empty when there is none.
QXString GetDirectoryWithoutFile(const QXString& path, const QXString& sep);
// The path without one trailing sep.
QXString GetDirectoryPathWithoutLastSlash(const QXString& path, const QXString& sep);
// "/a/b/c/" -> "/a/b"; "/a" -> empty.
QXString GetParentDir(const QXString& path, const QXString& sep);
// Removes each "name/../" together with the name: "/a/b/../c" -> "/a/c".
// "a/../b" and "/../x" stay as they are.
QXString CollapsePath(const QXString& path, const QXString& sep);
// The text before the first "."; unchanged without one.
QXString RemoveExtension(const QXString& name);
// The text after the last "."; empty without one.
QXString GetExtension(const QXString& name);
QXString GetFileNameWithoutExtensionFromPath(const QXString& path, const QXString& sep);
// Each of < > : " / \ | ? * replaced by `replacement`, then one trailing "."
// removed.
QXString GetSafeFileName(const QXString& name, const QXString& replacement);
// Every "//" replaced by "/" (the search resumes after each inserted "/").
QXString NormalizePath(const QXString& path);
// The current user's Documents folder, without a trailing "/" and never
// created; empty when it cannot be found or is longer than 4095 bytes.
QXString GetUserDocumentsDir();

}  // namespace PathLibrary
