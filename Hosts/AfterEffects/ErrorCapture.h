// ErrorCapture: catches what the process writes on standard error from
// construction to Take (or destruction), such as the information and help
// that the plug-in manager shows there for a click on the drawn buttons.
// One capture at a time per process.
#pragma once

#include <cstdio>
#include <string>

namespace EditorEmulation {

class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  // Ends the capture; what was written meanwhile (empty after the first call).
  std::string Take();

 private:
  std::FILE* m_file = nullptr;
  int m_saved = -1;
};

}  // namespace EditorEmulation
