// pak: creates, lists, extracts and verifies the game's PAK archives.
#include <iostream>

#include "tools/pak/cli.h"
#include "tools/pak/host.h"

int main(int argc, char** argv) {
  const pak_tool::Console console{std::cout, std::cerr, pak_host::stderrIsTerminal()};
  const int code = pak_tool::runCli(argc, argv, console);
  std::cout.flush();
  return code;
}
