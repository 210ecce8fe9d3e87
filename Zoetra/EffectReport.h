// The texts the manager shows for an effect ("ShowInfo", "ShowHelp") and for
// its effect libraries.
//
// All are plain text, one fact per line, built only from what the effect
// answers through its interfaces or what the library scan recorded; the
// manager writes them to standard error or hands them to the host.
#pragma once

#include <string>
#include <vector>

#include "Contract/EffectInterfaces.h"
#include "Zoetra/EffectLibraries.h"

namespace Zoetra {

// Where an effect came from, when the manager knows it.
struct EffectOrigin {
  std::string family;  // empty when unknown
  long long effectId = -1;  // -1 when unknown
};

// Name, family, id, capability bits (with the names of the known ones) and
// every parameter with its type, range or items, and default.
std::string EffectInformation(IVideoEffect* effect, const EffectOrigin& origin);

// How to use the effect: what it is, what it needs, each parameter with its
// tool tip when the effect offers one, its factory presets, and the host's
// help file when the host names one.
std::string EffectHelp(IVideoEffect* effect, const EffectOrigin& origin, IVideoHost* host);

// The bundles of the library folder, one line each: the family a loaded one
// answers and its effect count, or why one was refused.
std::string LibraryReport(const std::string& folder, const std::vector<EffectLibraries::BundleRecord>& bundles);

}  // namespace Zoetra
