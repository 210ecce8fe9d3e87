#include "Tools/FramePattern.h"

#include <cctype>
#include <cstring>

namespace Tools {

namespace {

// Reads up to two digits at text[i]; -1 when there are more.
int ReadNumber(const std::string& text, size_t& i) {
  int value = 0, digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i++] - '0');
    if (++digits > 2) return -1;
  }
  return value;
}

}  // namespace

Status FramePattern::Parse(const std::string& text, FramePattern& pattern) {
  auto bad = [&text](const std::string& why) {
    return Status::Error("bad output pattern '" + text + "': " + why);
  };
  FramePattern result;
  bool found = false;
  std::string* literal = &result.m_prefix;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      literal->push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      literal->push_back('%');
      ++i;
      continue;
    }
    if (found) return bad("it must hold exactly one integer conversion such as %04d");
    ++i;
    for (; i < text.size() && std::strchr("-+ 0", text[i]); ++i) {
      if (text[i] == '-') result.m_leftAlign = true;
      else if (text[i] == '0') result.m_zeroPad = true;
      else if (text[i] == '+' || result.m_sign == 0) result.m_sign = text[i];
    }
    result.m_width = ReadNumber(text, i);
    if (result.m_width < 0) return bad("the field width is too large");
    if (i < text.size() && text[i] == '.') {
      ++i;
      result.m_precision = ReadNumber(text, i);
      if (result.m_precision < 0) return bad("the precision is too large");
    }
    if (i >= text.size() || !std::strchr("diuxXo", text[i])) {
      return bad("only one integer conversion such as %04d is allowed");
    }
    result.m_conversion = text[i];
    found = true;
    literal = &result.m_suffix;
  }
  if (!found) return bad("it needs one integer conversion such as %04d");
  pattern = result;
  return Status::Ok();
}

std::string FramePattern::Format(int number) const {
  const unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
  const unsigned base = m_conversion == 'o' ? 8 : (m_conversion == 'x' || m_conversion == 'X') ? 16 : 10;
  const char* digitsOf = m_conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string digits;
  for (unsigned rest = value; rest != 0 || digits.empty(); rest /= base) digits.insert(digits.begin(), digitsOf[rest % base]);
  if (m_precision == 0 && value == 0) digits.clear();
  if (m_precision > 0 && static_cast<int>(digits.size()) < m_precision) {
    digits.insert(0, static_cast<size_t>(m_precision) - digits.size(), '0');
  }
  const bool isSigned = m_conversion == 'd' || m_conversion == 'i';
  std::string sign = isSigned && m_sign ? std::string(1, m_sign) : std::string();
  const int used = static_cast<int>(sign.size() + digits.size());
  std::string field;
  if (used >= m_width) field = sign + digits;
  else if (m_leftAlign) field = sign + digits + std::string(static_cast<size_t>(m_width - used), ' ');
  else if (m_zeroPad && m_precision < 0) field = sign + std::string(static_cast<size_t>(m_width - used), '0') + digits;
  else field = std::string(static_cast<size_t>(m_width - used), ' ') + sign + digits;
  return m_prefix + field + m_suffix;
}

}  // namespace Tools
