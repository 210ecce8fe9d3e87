// A bundle's Info.plist, any file: the bundle's description with a plain
// executable name inside its folder, or none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Bundle.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::WriteScratchFile("Fuzz.bundle/Contents/Info.plist", data, size);
  const std::string bundle = Fuzz::ScratchFolder() + "/Fuzz.bundle";
  std::optional<Platform::BundleInfo> info = Platform::BundleInfo::Read(bundle);
  if (!info) return 0;
  const std::string folder = bundle + "/Contents/Linux/";
  Fuzz::Require(info->ExecutablePath().rfind(folder, 0) == 0 &&
                    info->ExecutablePath().find('/', folder.size()) == std::string::npos,
                "the executable lies in Contents/Linux");
  info->GetString("CFBundleIdentifier");
  info->GetStringArray("CorvaneTestList");
  return 0;
}
