// Status: the outcome of one operation of the command-line host: success, or
// one line of text saying what went wrong (printed as it stands). Control
// characters in the text, such as a newline in a file name or a parameter
// value the user gave, are written as escapes ("\n"), so that the message
// stays one line.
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
  explicit Status(std::string message) : m_message(message.empty() ? "failed" : OneLine(std::move(message))) {}

  // `text` with each control character as an escape: \n, \r, \t or \xNN.
  static std::string OneLine(std::string text);

  std::string m_message;
};

}  // namespace Tools
