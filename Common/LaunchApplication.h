// Common::LaunchApplication: starts an application bundle ("<Name>.app") as a
// process of its own, the way a desktop opens an application.
#pragma once

#include <sys/types.h>

#include <vector>

#include "Common/QXString.h"

namespace Common {

// Starts the executable named by the bundle's Info.plist with `args`, in a new
// session, detached from this process (nothing to wait for or reap), with
// /dev/null on its standard descriptors and no other descriptor of this
// process. Empty arguments are left out; an argument that contains a blank is
// passed wrapped in double quotes. The program's process id goes into
// `launched` (when given). False for an empty path, a bundle without a
// readable Info.plist, an executable that is missing or not executable, or a
// program that could not be started.
bool LaunchApplication(const QXString& path, const std::vector<QXString>& args, pid_t* launched = nullptr);

}  // namespace Common
