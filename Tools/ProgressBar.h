// ProgressBar: a one-line bar on standard error while frames render, drawn
// only when standard error is a terminal (never into a log or a pipe).
#pragma once

#include <string>

namespace Tools {

class ProgressBar {
 public:
  // `enabled` false (or standard error not a terminal) draws nothing.
  ProgressBar(std::string label, int total, bool enabled);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // Clears the line when something was drawn.
  ~ProgressBar();

  // `done` of the total frames are finished.
  void Update(int done);
  // Writes `line` on standard error on a line of its own: a bar being drawn
  // is cleared first and drawn again at the next Update.
  void Note(const std::string& line);
  bool Drawing() const { return m_drawing; }

  // The bar as drawn for `done` of `total` in `width` cells, without the
  // carriage return: "label [#####     ]  5/10".
  static std::string Line(const std::string& label, int done, int total, int width);

 private:
  std::string m_label;
  int m_total;
  bool m_drawing;
  bool m_drawn = false;
};

}  // namespace Tools
