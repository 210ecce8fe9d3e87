#include "Tools/PendingFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Tools {

namespace {

std::atomic<unsigned> g_counter{0};

}  // namespace

PendingFile::PendingFile(std::string finalPath) : m_final(std::move(finalPath)) {
  const size_t slash = m_final.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : m_final.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? m_final : m_final.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  m_temp = folder + "." + name + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(g_counter++) +
           extension;
}

PendingFile::~PendingFile() {
  if (!m_committed) unlink(m_temp.c_str());
}

Status PendingFile::Commit() {
  if (std::rename(m_temp.c_str(), m_final.c_str()) != 0) {
    return Status::Error("cannot write " + m_final + ": " + std::strerror(errno));
  }
  m_committed = true;
  return Status::Ok();
}

}  // namespace Tools
