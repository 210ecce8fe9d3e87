// Per-effect settings of the manager, kept in the preferences store.
//
// A setting of effect <id> of family <family> is the value named by the
// setting's key in the registry key "Zoetra\<family>\<id>" (the preference
// file "com.corvane.zoetra.<family>.<id>.plist"). When the effect has no such
// value, the family's key "Zoetra\<family>" and then "Zoetra" are asked, so
// that one value can apply to a whole family or to every effect. Each key is
// looked up in the store's order of places: "/tmp/", the user's preferences,
// the machine's, then the machine's network folder. A family name ending in
// " [OOP]" shares the settings of the family without that suffix.
#pragma once

#include <optional>
#include <string>

namespace Zoetra {

// The family name without a trailing " [OOP]".
std::string BaseFamily(const std::string& family);
// Whether the family name asks for the out-of-process variant.
bool IsOutOfProcessFamily(const std::string& family);

// The registry key of one effect's settings: "Zoetra\<family>\<id>".
std::string EffectSettingsKey(const std::string& family, unsigned int effectId);

// The value of a setting, or nothing when it is set nowhere (an empty value
// counts as not set).
std::optional<std::string> ReadEffectSetting(const std::string& family, unsigned int effectId,
                                             const std::string& key);

// The manager's GetEffectSetting: true and a zero-terminated value when the
// setting exists and fits in `size` bytes with its terminator. On false,
// `value` holds the empty string (when size allows).
bool CopyEffectSetting(const char* family, unsigned int effectId, const char* key, char* value, int size);

}  // namespace Zoetra
