// Texts of the host parameter list: names cut to what the host holds, the
// '|'-joined names of a pop-up, and the text of the "Presets" menu.
//
// Names are UTF-8; a cut never splits a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace TransitionsAE {

// Longest parameter name the host holds (its name field is 32 bytes).
inline constexpr size_t kMaxHostNameLength = 31;
// Longest pop-up choice name taken from an effect (its slot is 20 bytes).
inline constexpr size_t kMaxChoiceNameLength = 19;
// Longest joined pop-up text, the terminator not counted.
inline constexpr size_t kMaxJoinedChoicesLength = 1022;

// `text` up to its first NUL or `capacity` bytes, then cut to at most
// `limit` bytes at a character boundary.
std::string CutName(const char* text, size_t capacity, size_t limit);

// A pop-up's names joined with '|'. Joining stops before a name that would
// make the text longer than 1022 characters; then the pop-up is cut to a
// single choice (`cut`, `choices` 1, the text as joined so far). Otherwise
// `choices` is the number of names.
struct JoinedChoices {
  std::string text;
  int choices = 0;
  bool cut = false;
};
JoinedChoices JoinChoiceNames(const std::vector<std::string>& names);

// The "Presets" menu: every preset name followed by '|', then the separator
// line, "Open Preset:" and "Save Preset As:".
std::string PresetMenuText(const std::vector<std::string>& presetNames);

// Entries the menu has after the presets: separator, open, save.
inline constexpr int kPresetMenuExtraEntries = 3;

}  // namespace TransitionsAE
