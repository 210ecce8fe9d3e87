// The texts fxhost prints: a plug-in class list, an instance's parameters
// as the host holds them, its custom views and its journal.
#pragma once

#include <string>
#include <vector>

#include "Hosts/FxPlug/PlugInBundle.h"
#include "Hosts/FxPlug/PlugInInstance.h"

namespace FxEmulation {

// One line per class: class name, display name, group, effect, UUID (tab-separated).
std::string ClassListText(const std::vector<PlugInClass>& classes);
// The host, what addParameters answered, the properties, then one line per
// parameter, indented by group: id, kind, name, value at `time`, limits or
// entries, flags.
std::string ParameterText(const PlugInInstance& instance, double time);
// One line per control of the custom views (buttons, pop-up items with the selection marked).
std::string ViewText(const PlugInInstance& instance);
// The journal's lines.
std::string JournalText(const HostJournal& journal);

}  // namespace FxEmulation
