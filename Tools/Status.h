// Status: the outcome of one operation of the command-line host: success, or
// one line of text saying what went wrong (printed as it stands).
#pragma once

#include <string>
#include <utility>

namespace Tools {

class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return m_message.empty(); }
  const std::string& message() const { return m_message; }

 private:
  Status() = default;
  explicit Status(std::string message) : m_message(message.empty() ? "failed" : std::move(message)) {}

  std::string m_message;
};

}  // namespace Tools
