#include "tests/Support/ScopedEnvironment.h"

#include <stdlib.h>

#include <algorithm>

namespace TestSupport {

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : m_saved) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
  Save(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name) {
  Save(name);
  unsetenv(name.c_str());
}

void ScopedEnvironment::Save(const std::string& name) {
  auto same = [&](const auto& saved) { return saved.first == name; };
  if (std::any_of(m_saved.begin(), m_saved.end(), same)) return;
  const char* value = getenv(name.c_str());
  m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

}  // namespace TestSupport
