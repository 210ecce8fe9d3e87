// FileFinder: lists the files or folders of a directory that match a pattern,
// and every regular file below a directory. No shell is involved: patterns are
// expanded with glob(3) inside the directory and trees are walked directly,
// so neither a directory name nor a pattern can ever run anything.
#pragma once

#include "Common/QXString.h"
#include "Common/Vector.h"

namespace FileFinder {

// Runs the program argv[0] with the arguments argv (no shell) and stores what
// it writes to its standard output in `output`; its error output is discarded.
// False when the program could not be started; its exit status is not looked at.
bool exec(const Vector<QXString>& argv, QXString& output);

// The names in dir that match the shell-style pattern (*, ?, [...]; hidden
// names only when the pattern starts with "."), sorted as the shell sorts
// them, keeping only regular files, or only directories when `directories` is
// set; symbolic links are not followed. Names are relative to dir, or with
// `fullPaths` joined to it. Empty when dir is empty or not a directory.
Vector<QXString> FindFilesInDir(const QXString& pattern, const QXString& dir, bool fullPaths, bool directories);
Vector<QXString> FindFilesOrFolders(const QXString& pattern, const QXString& dir, bool fullPaths,
                                    bool directories);

// Every regular file below dir, at any depth, as dir + "/" + its relative path
// (symbolic links are not followed). Empty unless dir is a directory.
// `pattern` and `flag` have no effect.
Vector<QXString> FindFilesInSubDir(const QXString& pattern, const QXString& dir, bool flag = false);

}  // namespace FileFinder
