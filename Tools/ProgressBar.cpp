#include "Tools/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace Tools {

namespace {

constexpr int kBarCells = 30;
// Back to the start of the line and clear it.
constexpr char kClearLine[] = "\r\033[K";

}  // namespace

ProgressBar::ProgressBar(std::string label, int total, bool enabled)
    : m_label(std::move(label)), m_total(std::max(total, 1)), m_drawing(enabled && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  if (m_drawn) std::fputs(kClearLine, stderr);
}

std::string ProgressBar::Line(const std::string& label, int done, int total, int width) {
  total = std::max(total, 1);
  done = std::clamp(done, 0, total);
  const int filled = static_cast<int>(static_cast<long long>(done) * width / total);
  const std::string count = std::to_string(done) + "/" + std::to_string(total);
  return label + " [" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), ' ') + "] " + count;
}

void ProgressBar::Note(const std::string& line) {
  if (m_drawn) std::fputs(kClearLine, stderr);
  m_drawn = false;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void ProgressBar::Update(int done) {
  if (!m_drawing) return;
  std::fprintf(stderr, "\r%s", Line(m_label, done, m_total, kBarCells).c_str());
  std::fflush(stderr);
  m_drawn = true;
}

}  // namespace Tools
