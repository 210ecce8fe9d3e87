// FramePattern: the name pattern of a numbered frame sequence, in printf
// style with exactly one integer conversion ("frame_%04d.png"). The pattern
// is checked and then expanded here, so the user's text is never handed to a
// formatting function as a format.
//
// Accepted: literal text, "%%" for a percent sign, and one conversion
// "%[flags][width][.precision]d" (also i, u, x, X, o) with flags from "-+ 0"
// and width and precision of at most two digits.
#pragma once

#include <string>

#include "Tools/Status.h"

namespace Tools {

class FramePattern {
 public:
  static Status Parse(const std::string& text, FramePattern& pattern);

  // The file name of frame `number` (number >= 0).
  std::string Format(int number) const;

 private:
  std::string m_prefix;
  std::string m_suffix;
  char m_conversion = 'd';
  bool m_leftAlign = false;
  bool m_zeroPad = false;
  char m_sign = 0;  // '+', ' ' or none
  int m_width = 0;
  int m_precision = -1;
};

}  // namespace Tools
