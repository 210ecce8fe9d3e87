#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Changes environment variables for one test and puts back, on destruction,
// the values they had before the first change.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  // Remembers the value of `name` unless it was changed here before.
  void Save(const std::string& name);

  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace TestSupport
