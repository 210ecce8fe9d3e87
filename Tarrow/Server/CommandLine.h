#pragma once

#include <cstdint>

// The three numbers the server program is started with. Every value is 0
// when it is missing, misspelt or not a number.
struct TarrowCommandLine {
  uint32_t processId = 0;  // "-PROCESSID": the client process to watch
  int32_t serverPort = 0;  // "-SERVERPORT": the port to serve on
  int32_t clientPort = 0;  // "-CLIENTPORT": the client's frame service
};

// Keys are matched without regard to case; each is followed by its value.
// Nothing is read unless the first argument begins with "-". A key in the
// last position is ignored; of a key given twice, the last one counts.
TarrowCommandLine ParseTarrowCommandLine(int argc, const char* const* argv);
