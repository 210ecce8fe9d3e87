#include "Tarrow/Server/CommandLine.h"

#include <cstdlib>

#include <strings.h>

namespace {

// A signed decimal number with optional leading blanks and sign, read up to
// the first non-digit and narrowed to 32 bits; 0 when there is no number.
int32_t ReadNumber(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }

}  // namespace

TarrowCommandLine ParseTarrowCommandLine(int argc, const char* const* argv) {
  TarrowCommandLine values;
  if (argc < 2 || argv[1][0] != '-') return values;
  // Every element is a possible key, values included.
  for (int i = 0; i + 1 < argc; ++i) {
    const char* key = argv[i];
    const char* value = argv[i + 1];
    if (key[0] != '-') continue;
    if (strcasecmp(key, "-SERVERPORT") == 0) {
      values.serverPort = ReadNumber(value);
    } else if (strcasecmp(key, "-CLIENTPORT") == 0) {
      values.clientPort = ReadNumber(value);
    } else if (strcasecmp(key, "-PROCESSID") == 0) {
      values.processId = static_cast<uint32_t>(ReadNumber(value));
    }
  }
  return values;
}
