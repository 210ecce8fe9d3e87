// Entry point of the render server program: Tarrow -SERVERPORT <port>
// -CLIENTPORT <port> -PROCESSID <client pid>. The exit status is always 0.
#include "Tarrow/Server/CommandLine.h"
#include "Tarrow/Server/TarrowStandaloneHandler.h"

int main(int argc, char** argv) {
  TarrowCommandLine values = ParseTarrowCommandLine(argc, argv);
  TarrowStandaloneHandler handler;
  return handler.Work(values.processId, values.serverPort, values.clientPort);
}
