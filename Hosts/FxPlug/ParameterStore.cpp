/*
 * Checks and keeps one instance's parameters in a vector in registration order, together with a
 * stack of groups still open. Add runs CheckNew on each new parameter and files it under the
 * innermost open group; StartGroup adds a Group entry and pushes its id until EndGroup pops it.
 * Values live in each parameter's map keyed by time. Set clamps slider values, checks them with
 * ValueFits and writes a key, while Get steps between keys without interpolating. Every refusal
 * goes through Fail, which fills `why` and answers false.
 */
#include "Hosts/FxPlug/ParameterStore.h"

#include <algorithm>
#include <cmath>

namespace FxEmulation {
namespace {

// A flag bit outside these four makes CheckNew refuse the parameter.
constexpr unsigned int kKnownFlags = kFxParameterFlag_NOT_ANIMATABLE | kFxParameterFlag_HIDDEN |
                                     kFxParameterFlag_CUSTOM_UI | kFxParameterFlag_NO_UNDO;
// The name limit counts bytes of UTF-8, not characters; the entries limit counts pop-up entries.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxEntries = 1000;

// Well-formed UTF-8 without control characters.
bool IsCleanText(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size() || (length == 1 && lead < 0x20) || lead == 0x7F) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    }
    i += length;
  }
  return true;
}

// All three slots are checked, unused ones included.
bool Finite(const ParamValue& value) {
  return std::all_of(value.begin(), value.end(), [](double v) { return std::isfinite(v); });
}

bool Within(double v, double low, double high) { return v >= low && v <= high; }

bool IsRanged(ParamKind kind) {
  return kind == ParamKind::FloatSlider || kind == ParamKind::AngleSlider || kind == ParamKind::IntSlider;
}

// Always answers false, so `ok || Fail(...)` gives the check's result and fills in the reason on
// failure.
bool Fail(std::string* why, std::string text) {
  *why = std::move(text);
  return false;
}

}  // namespace

const char* KindName(ParamKind kind) {
  switch (kind) {
    case ParamKind::Point: return "point";
    case ParamKind::Popup: return "popup";
    case ParamKind::FloatSlider: return "float";
    case ParamKind::AngleSlider: return "angle";
    case ParamKind::Color: return "color";
    case ParamKind::Toggle: return "toggle";
    case ParamKind::IntSlider: return "int";
    case ParamKind::Custom: return "custom";
    case ParamKind::Image: return "image";
    case ParamKind::Group: return "group";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// Linear search for the first match; ids are unique because CheckNew refuses a taken one.
const HostParam* ParameterStore::Find(FxParameterId id) const {
  auto it = std::find_if(m_params.begin(), m_params.end(), [id](const HostParam& p) { return p.id == id; });
  return it != m_params.end() ? &*it : nullptr;
}

HostParam* ParameterStore::FindMutable(FxParameterId id) { return const_cast<HostParam*>(Find(id)); }

bool ParameterStore::ValueFits(const HostParam& param, const ParamValue& value, std::string* why) {
  if (!Finite(value)) return Fail(why, "a value that is not a finite number");
  switch (param.kind) {
    case ParamKind::Popup:
      // With no entries only index 0 is accepted; with three entries the index must lie in 0 to 2.
      if (param.entries.empty() ? value[0] != 0 : !Within(value[0], 0, static_cast<double>(param.entries.size() - 1))) {
        return Fail(why, "a pop-up index outside its entries");
      }
      return true;
    case ParamKind::FloatSlider:
    case ParamKind::AngleSlider:
    case ParamKind::IntSlider:
      return Within(value[0], param.min, param.max) || Fail(why, "a value outside the parameter's limits");
    case ParamKind::Color:
      for (double channel : value) {
        if (!Within(channel, 0, 1)) return Fail(why, "a colour channel outside 0 to 1");
      }
      return true;
    case ParamKind::Toggle:
      return value[0] == 0 || value[0] == 1 || Fail(why, "a toggle value other than YES or NO");
    // Points, custom, image and group values need only be finite.
    default:
      return true;
  }
}

bool ParameterStore::CheckNew(const HostParam& param, std::string* why) const {
  // Id 0 is refused as taken, since 0 marks the top level in a parameter's group field.
  if (param.id == 0 || Find(param.id) != nullptr) return Fail(why, "id " + std::to_string(param.id) + " is taken");
  if (param.name.empty() || param.name.size() > kMaxNameBytes || !IsCleanText(param.name)) {
    return Fail(why, "parameter " + std::to_string(param.id) + " has no usable name");
  }
  if ((param.flags & ~kKnownFlags) != 0) return Fail(why, "parameter " + std::to_string(param.id) + " has unknown flags");
  // Entries are checked for every kind, not just pop-ups.
  if (param.entries.size() > kMaxEntries ||
      !std::all_of(param.entries.begin(), param.entries.end(), [](const std::string& e) { return IsCleanText(e); })) {
    return Fail(why, "parameter " + std::to_string(param.id) + " has unusable pop-up entries");
  }
  // `!(delta >= 0)` also refuses a NaN delta, and the slider range must lie inside the limits.
  if (IsRanged(param.kind) && (!std::isfinite(param.min) || !std::isfinite(param.max) || param.min > param.max ||
                 !Within(param.sliderMin, param.min, param.max) || !Within(param.sliderMax, param.min, param.max) ||
                 !(param.delta >= 0))) {
    return Fail(why, "parameter " + std::to_string(param.id) + " has unusable limits");
  }
  std::string reason;
  // The default must pass the same test as any later write, so a pop-up default of 3 with three
  // entries is refused.
  if (!ValueFits(param, param.defaultValue, &reason)) {
    return Fail(why, "parameter " + std::to_string(param.id) + " has a default that does not fit: " + reason);
  }
  return true;
}

bool ParameterStore::Add(HostParam param, std::string* why) {
  if (!CheckNew(param, why)) return false;
  // A parameter added while groups are open belongs to the innermost one.
  param.group = m_openGroups.empty() ? 0 : m_openGroups.back();
  m_params.push_back(std::move(param));
  return true;
}

bool ParameterStore::StartGroup(const std::string& name, FxParameterId id, unsigned int flags, std::string* why) {
  HostParam group;
  group.id = id;
  group.kind = ParamKind::Group;
  group.name = name;
  group.flags = flags;
  // The group is added, and so filed under its enclosing group, before its own id is pushed.
  if (!Add(group, why)) return false;
  m_openGroups.push_back(id);
  return true;
}

bool ParameterStore::EndGroup(std::string* why) {
  if (m_openGroups.empty()) return Fail(why, "a group end without a group");
  m_openGroups.pop_back();
  return true;
}

std::optional<ParamValue> ParameterStore::Get(FxParameterId id, ParamKind kind, double time) const {
  const HostParam* param = Find(id);
  if (param == nullptr || param->kind != kind) return std::nullopt;
  if (param->keys.empty()) return param->defaultValue;
  // upper_bound finds the first key after `time`. With keys at 1 and 3, time 0 gives the key at 1,
  // time 2 the key at 1, and time 3 the key at 3.
  auto after = param->keys.upper_bound(time);
  if (after == param->keys.begin()) return after->second;
  return std::prev(after)->second;
}

bool ParameterStore::Set(FxParameterId id, ParamKind kind, const ParamValue& value, double time, bool* changed,
                         std::string* why) {
  HostParam* param = FindMutable(id);
  if (param == nullptr || param->kind != kind) {
    return Fail(why, "a " + std::string(KindName(kind)) + " value for parameter " + std::to_string(id) +
                         ", which is not one");
  }
  if (!std::isfinite(time)) return Fail(why, "a time that is not a finite number");
  ParamValue stored = value;
  // Only finite values are clamped, so an infinite one reaches ValueFits and is refused rather
  // than pinned to a limit.
  if (IsRanged(kind) && std::isfinite(stored[0])) stored[0] = std::clamp(stored[0], param->min, param->max);
  // The dereference of Get below cannot be empty, because the id and kind were matched above;
  // `changed` compares against the value at `time` before this write.
  if (!ValueFits(*param, stored, why)) return false;
  *changed = *Get(id, kind, time) != stored;
  // A non-animatable parameter loses all its keys and keeps the new value at time 0, which Get
  // then returns for every time.
  if ((param->flags & kFxParameterFlag_NOT_ANIMATABLE) != 0) {
    param->keys.clear();
    time = 0;
  }
  // Writing again at an existing time replaces that key.
  param->keys[time] = stored;
  return true;
}

bool ParameterStore::SetCustom(FxParameterId id, const FxCustomParameterValue& value, bool* changed, std::string* why) {
  HostParam* param = FindMutable(id);
  if (param == nullptr || param->kind != ParamKind::Custom) {
    return Fail(why, "a custom value for parameter " + std::to_string(id) + ", which is not one");
  }
  // Numbers must be finite and text must pass the same test as names; any other alternative is
  // taken as it is.
  if (const double* number = std::get_if<double>(&value); number != nullptr && !std::isfinite(*number)) {
    return Fail(why, "a custom value that is not a finite number");
  }
  if (const std::string* text = std::get_if<std::string>(&value); text != nullptr && !IsCleanText(*text)) {
    return Fail(why, "a custom value that is not clean text");
  }
  *changed = param->custom != value;
  param->custom = value;
  return true;
}

}  // namespace FxEmulation
