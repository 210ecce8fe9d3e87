#include "Plugins/MLT/ServiceNames.h"

#include <cctype>
#include <cstring>

#include "Tools/EffectCatalog.h"

namespace MltPlugin {

namespace {

constexpr char kMetadataPrefix[] = "transition_";
constexpr char kMetadataSuffix[] = ".yml";

// Properties every MLT transition has, and the module's own.
constexpr const char* kReservedProperties[] = {
    "in",  "out", "length", "a_track", "b_track", "always_active", "accepts_blanks", "disable",
    "mlt_service", "mlt_type", "resource", kPresetProperty, kRenderModeProperty,
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t size = std::strlen(suffix);
  return text.size() >= size && text.compare(text.size() - size, size, suffix) == 0;
}

}  // namespace

std::string ServiceKey(const std::string& effectName) { return Tools::MatchKey(effectName); }

std::string ServiceId(const std::string& effectName) { return kServicePrefix + ServiceKey(effectName); }

std::string KeyOfServiceId(const std::string& id) {
  return StartsWith(id, kServicePrefix) ? id.substr(std::strlen(kServicePrefix)) : std::string();
}

std::string MetadataFileName(const std::string& key) { return kMetadataPrefix + key + kMetadataSuffix; }

std::string KeyOfMetadataFile(const std::string& fileName) {
  if (!StartsWith(fileName, kMetadataPrefix) || !EndsWith(fileName, kMetadataSuffix)) return std::string();
  const size_t begin = std::strlen(kMetadataPrefix);
  return fileName.substr(begin, fileName.size() - begin - std::strlen(kMetadataSuffix));
}

std::string PropertyName(const std::string& paramName) {
  std::string name;
  bool gap = false;
  for (unsigned char c : paramName) {
    if (!std::isalnum(c)) {
      gap = !name.empty();
      continue;
    }
    if (gap) name.push_back('_');
    name.push_back(static_cast<char>(std::tolower(c)));
    gap = false;
  }
  for (const char* reserved : kReservedProperties) {
    if (name == reserved) return name + "_value";
  }
  return name;
}

}  // namespace MltPlugin
