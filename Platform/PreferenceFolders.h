#pragma once

#include <string>

// Where preference files live on this system: the stand-in for the Folder
// Manager look-ups of the preferences store. Every folder is returned as an
// absolute path ending in '/'. Nothing here is cached: each call reads the
// environment again, so a test may point HOME, XDG_CONFIG_HOME and
// CORVANE_ROOT elsewhere.
namespace Platform {

// Folder Manager domain values, as the preferences store passes them.
constexpr short kUserDomain = -32763;
constexpr short kLocalDomain = -32765;

// ${XDG_CONFIG_HOME:-$HOME/.config}/Corvane/Preferences/, or empty when
// neither variable gives an absolute folder.
std::string UserPreferencesFolder();

// $CORVANE_ROOT/Library/Preferences/ (CORVANE_ROOT unset or empty means "/").
std::string LocalPreferencesFolder();

// The "Network/" subfolder of the local preferences folder.
std::string NetworkPreferencesFolder();

// "/tmp/".
std::string TemporaryFolder();

// XDG_DOCUMENTS_DIR from ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs,
// else $HOME/Documents. The folder is never created.
std::string DocumentsFolder();

// ${XDG_CACHE_HOME:-$HOME/.cache}/Corvane/, or empty when neither variable
// gives an absolute folder. The folder is never created.
std::string UserCacheFolder();

// The preferences folder of a domain (user or local). With `create`, missing
// folders on the way are made (the user's private to the user). False for an
// unknown domain, or when the folder is missing and cannot be made.
bool FindPreferencesFolder(short domain, bool create, std::string& folder);

}  // namespace Platform
