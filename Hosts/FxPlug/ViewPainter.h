// Draws the custom views of an instance the way the editor's inspector
// shows them, one under the other: panels, button bezels, pop-ups with their
// arrow and a mark for the selected item. Titles are not drawn as text.
#pragma once

#include <string>

#include "Hosts/FxPlug/PlugInInstance.h"

namespace FxEmulation {

// Writes the drawing as a PNG file (replaced only once complete); false
// with one line in `error` when there is no view or the file cannot be written.
bool PaintViews(const PlugInInstance& instance, const std::string& path, std::string* error);

}  // namespace FxEmulation
