#include "Tools/Status.h"

#include <cstdio>

namespace Tools {

std::string Status::OneLine(std::string text) {
  std::string line;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else if (c == '\t') line += "\\t";
    else if (code >= 0x20 && code != 0x7F) line += c;
    else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      line += escape;
    }
  }
  return line;
}

}  // namespace Tools
