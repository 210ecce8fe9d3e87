// EffectListing: the text of `transitions list` and `transitions info`.
#pragma once

#include <string>

#include "Tools/EffectCatalog.h"

namespace Tools {

// The capability bits an effect reports, as words ("transition, float, gpu").
std::string DescribeCaps(const EffectDescription& effect);

// One effect for `list`: id, name, capabilities, then a line per parameter
// with its type, range or items and default.
std::string ListEntry(const EffectDescription& effect);

// One effect in full for `info`: the list entry, the raw capability word, and
// every preset with the values it sets.
std::string InfoText(const EffectDescription& effect, const std::string& family);

// For `list --verbose`: the plug-in manager's report of its effect-library
// bundles (IZoetraLibraryReport), or a line saying that it gives none.
std::string LibraryReport(IZoetra2* manager);

}  // namespace Tools
