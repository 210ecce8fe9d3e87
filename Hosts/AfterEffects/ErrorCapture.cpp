#include "Hosts/AfterEffects/ErrorCapture.h"

#include <unistd.h>

namespace EditorEmulation {

ErrorCapture::ErrorCapture() {
  std::fflush(stderr);
  m_file = std::tmpfile();
  m_saved = m_file != nullptr ? dup(STDERR_FILENO) : -1;
  if (m_saved >= 0) dup2(fileno(m_file), STDERR_FILENO);
}

ErrorCapture::~ErrorCapture() { Take(); }

std::string ErrorCapture::Take() {
  std::string text;
  if (m_saved < 0) return text;
  std::fflush(stderr);
  dup2(m_saved, STDERR_FILENO);
  close(m_saved);
  m_saved = -1;
  std::rewind(m_file);
  char buffer[4096];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) text.append(buffer, read);
  std::fclose(m_file);
  m_file = nullptr;
  return text;
}

}  // namespace EditorEmulation
