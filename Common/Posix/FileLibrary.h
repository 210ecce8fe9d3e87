// FileLibrary: existence tests, whole-file read and write, and file-system
// changes on paths held as QXString text.
//
// Reading and writing use the C library directly. Creating, copying, linking
// and removing run the standard commands (mkdir, cp, touch, rm, rmdir, ln)
// with an argument vector: no shell ever sees a path, so quotes, "$",
// backticks, backslashes, spaces or a leading "-" in a path mean nothing more
// than in any other name. Every function answers whether it succeeded.
#pragma once

#include "Common/QXString.h"

namespace FileLibrary {

// With `directory` false: whether path is a regular file; with true: whether
// it is a directory. Symbolic links are followed.
bool IsFileExists(const QXString& path, bool directory = false);
bool IsDirectoryExists(const QXString& path);

// The whole file as bytes; empty when it cannot be read completely.
QXString readFile(const QXString& path);
// Writes (or with `append`, appends) every byte of content. Empty content
// creates or empties the file.
bool writeFile(const QXString& content, const QXString& path, bool append);

// mkdir, with -p when recursive.
bool CreateDirectory(const QXString& path, bool recursive);
// cp -f of an existing regular file.
bool CopyFile(const QXString& src, const QXString& dst);
// Copies the contents of the directory src into dst (created when missing,
// merged when present), then touches dst. A dst that is a symbolic link to a
// directory is removed first. The third argument has no effect.
bool CopyFolder(const QXString& src, const QXString& dst, bool flag = false);
// rm -rf of a directory; true at once when path is not a directory. Refuses
// "/", ".", "/*" and "*".
bool RemoveFolder(const QXString& path);
// rm -f (no existence test).
bool RemoveFile(const QXString& path);
// rmdir; true at once when path is not a directory.
bool RemoveEmptyDirectory(const QXString& path);
// ln -sf from link to an existing file or directory target.
bool CreateShortCut(const QXString& target, const QXString& link);

}  // namespace FileLibrary
