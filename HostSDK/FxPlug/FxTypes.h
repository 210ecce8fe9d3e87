// Plain types shared by FxPlug hosts and plug-ins: parameter ids and flags,
// the value a custom parameter holds, and the properties dictionary.
//
// The flag bits are this stand-in's own numbering: 0x01 and 0x02 are the
// ones plug-ins test, 0x10 and 0x40 are passed through by plug-ins and only
// shown by hosts.
#pragma once

#include <map>
#include <string>
#include <variant>

using FxParameterId = unsigned int;

enum : unsigned int {
  kFxParameterFlag_DEFAULT = 0x00,
  kFxParameterFlag_NOT_ANIMATABLE = 0x01,  // one value for the whole clip
  kFxParameterFlag_HIDDEN = 0x02,          // kept in the document, never shown
  kFxParameterFlag_CUSTOM_UI = 0x10,       // the plug-in draws the control (createViewForParm)
  kFxParameterFlag_NO_UNDO = 0x40,         // changes made by the plug-in's view are not undo steps
};

// What a custom parameter holds (NSString or NSNumber in the editors): no
// value, a string or a number.
using FxCustomParameterValue = std::variant<std::monostate, std::string, double>;

// The dictionary `properties` answers: keys below, each a YES or NO.
using FxPropertiesDictionary = std::map<std::string, bool>;

inline constexpr char kFxPropertyKey_PixelIndependent[] = "PixelIndependent";
inline constexpr char kFxPropertyKey_MayRemapTime[] = "MayRemapTime";
inline constexpr char kFxPropertyKey_SupportsR4fl[] = "SupportsR4fl";
inline constexpr char kFxPropertyKey_SupportsR408[] = "SupportsR408";
inline constexpr char kFxPropertyKey_SupportsRowBytes[] = "SupportsRowBytes";
inline constexpr char kFxPropertyKey_PreservesAlpha[] = "PreservesAlpha";
