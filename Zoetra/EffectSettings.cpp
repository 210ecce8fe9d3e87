#include "Zoetra/EffectSettings.h"

#include <cstring>

#include "Common/RegistryHelper.h"

namespace Zoetra {
namespace {

constexpr char kOutOfProcessSuffix[] = " [OOP]";
constexpr char kSettingsRoot[] = "Zoetra";

std::optional<std::string> ReadValue(const std::string& registryKey, const std::string& name) {
  const QXString value = RegistryHelper::GetRegistryKey(QXString(registryKey.c_str()), QXString(name.c_str()));
  if (value.IsEmpty()) return std::nullopt;
  return std::string(value.ConstData(), value.Size());
}

}  // namespace

bool IsOutOfProcessFamily(const std::string& family) {
  const size_t n = std::strlen(kOutOfProcessSuffix);
  return family.size() > n && family.compare(family.size() - n, n, kOutOfProcessSuffix) == 0;
}

std::string BaseFamily(const std::string& family) {
  return IsOutOfProcessFamily(family) ? family.substr(0, family.size() - std::strlen(kOutOfProcessSuffix)) : family;
}

std::string EffectSettingsKey(const std::string& family, unsigned int effectId) {
  return std::string(kSettingsRoot) + "\\" + BaseFamily(family) + "\\" + std::to_string(effectId);
}

std::optional<std::string> ReadEffectSetting(const std::string& family, unsigned int effectId,
                                             const std::string& key) {
  if (key.empty()) return std::nullopt;
  const std::string base = BaseFamily(family);
  for (const std::string& registryKey :
       {EffectSettingsKey(base, effectId), std::string(kSettingsRoot) + "\\" + base, std::string(kSettingsRoot)}) {
    if (std::optional<std::string> value = ReadValue(registryKey, key)) return value;
  }
  return std::nullopt;
}

bool CopyEffectSetting(const char* family, unsigned int effectId, const char* key, char* value, int size) {
  if (value == nullptr || size <= 0) return false;
  value[0] = '\0';
  if (family == nullptr || key == nullptr) return false;
  const std::optional<std::string> setting = ReadEffectSetting(family, effectId, key);
  if (!setting || setting->size() + 1 > static_cast<size_t>(size)) return false;
  std::memcpy(value, setting->c_str(), setting->size() + 1);
  return true;
}

}  // namespace Zoetra
