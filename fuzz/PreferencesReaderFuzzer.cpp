// The preferences store's reader on any preference file, and the property-list
// check under it: whatever it lets through parses into a tree no deeper than
// its limit, so that the parser's recursive walks stay shallow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Common/RegistryHelper.h"
#include "Platform/PropertyListFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  plist_t root = Platform::ParsePropertyList(text);
  Fuzz::Require(Fuzz::TreeDepth(root) <= Platform::kMaxPropertyListDepth, "an accepted tree is shallow");
  plist_free(root);

  // The file of registry key "Fuzz" in the scratch folder.
  Fuzz::WriteScratchFile("prefs/com.corvane.fuzz.plist", data, size);
  const QXString folder((Fuzz::ScratchFolder() + "/prefs/").c_str());
  const QXString key("Fuzz");
  RegistryHelper::GetRegistryKeyAtPath(key, QXString("Value"), folder);
  RegistryHelper::GetRegistryKeyBinaryAtPath(key, QXString("Binary"), folder);
  RegistryHelper::EnumRegistryKeysAtPath(key, folder);
  Common::PropertyList subkey =
      Common::GetRegistrySubkeyAtPath(Fuzz::ScratchFolder() + "/prefs", "com.corvane.fuzz.plist", "Subkey");
  Fuzz::Require(Fuzz::TreeDepth(subkey.get()) < Platform::kMaxPropertyListDepth, "a subkey is shallow");
  return 0;
}
