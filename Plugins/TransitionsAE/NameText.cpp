#include "Plugins/TransitionsAE/NameText.h"

#include <cstring>

namespace TransitionsAE {
namespace {

constexpr char kSeparatorLine[] = "_______________";
constexpr char kOpenPreset[] = "Open Preset:";
constexpr char kSavePresetAs[] = "Save Preset As:";

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string CutName(const char* text, size_t capacity, size_t limit) {
  if (text == nullptr) return std::string();
  std::string name(text, strnlen(text, capacity));
  if (name.size() <= limit) return name;
  size_t end = limit;
  while (end > 0 && IsContinuationByte(name[end])) --end;
  name.resize(end);
  return name;
}

JoinedChoices JoinChoiceNames(const std::vector<std::string>& names) {
  JoinedChoices joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0 && joined.text.size() + names[i].size() + 1 > kMaxJoinedChoicesLength) {
      joined.choices = 1;
      joined.cut = true;
      return joined;
    }
    if (i > 0) joined.text += '|';
    joined.text += names[i];
  }
  joined.choices = static_cast<int>(names.size());
  return joined;
}

std::string PresetMenuText(const std::vector<std::string>& presetNames) {
  std::string text;
  for (const std::string& name : presetNames) text += name + "|";
  text += std::string(kSeparatorLine) + "|" + kOpenPreset + "|" + kSavePresetAs;
  return text;
}

}  // namespace TransitionsAE
