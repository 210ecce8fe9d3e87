// How a host finds and makes the plug-in classes of an FxPlug bundle.
//
// The bundle's Info.plist holds, under kFxPlugPlugInListKey, an array with
// one dictionary per class: its class name, display name, group and unique
// identifier (a UUID that never changes for that class). The bundle exports
// one C function, kFxPlugCreateEntryPoint, standing in for the runtime's
// class look-up: it makes an instance of a class of that list and calls its
// initWithAPIManager:, answering null for a class it does not hold or when
// the initialiser fails. The caller owns the instance (delete); the bundle
// stays loaded while any instance lives.
#pragma once

class FxBaseEffect;
class FxAPIManager;

inline constexpr char kFxPlugCreateEntryPoint[] = "FxPlugCreateInstance";
inline constexpr char kFxPlugPlugInListKey[] = "FxPlugPlugInList";
inline constexpr char kFxPlugClassNameKey[] = "className";
inline constexpr char kFxPlugDisplayNameKey[] = "displayName";
inline constexpr char kFxPlugGroupKey[] = "group";
inline constexpr char kFxPlugUniqueIdKey[] = "uniqueId";

extern "C" {
typedef FxBaseEffect* (*FxPlugCreateInstanceFunc)(const char* className, FxAPIManager* apiManager);
}
