// Machine-wide install locations. Every machine-wide path sits under a root
// prefix taken from the environment variable CORVANE_ROOT ("/" when unset or
// empty), read again on every call so that tests may point it elsewhere.
#pragma once

#include <string>

namespace Platform {

// The install root without a trailing slash ("" stands for "/").
std::string InstallRootPrefix();

// The install root: $CORVANE_ROOT, or "/" when unset or empty.
std::string InstallRoot();

// "$CORVANE_ROOT/Library/Application Support/Corvane/Common" (no trailing slash):
// the folder that holds the shared bundles.
std::string SharedFolder();

}  // namespace Platform
