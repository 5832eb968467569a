// pak: creates, lists, extracts and verifies the game's PAK archives.
//
// Its text is UTF-8 on every system: the Windows program takes its command
// line as UTF-16 and writes to a console as UTF-16 (console_streams.h).
//
// Every way out ends with an exit code and, for a failure, a "pak:"
// message: a failure that no command expected is caught here too, after
// the stack has unwound (so every temporary file is gone), and exits 1
// instead of ending the program through the runtime's handler.
#include <exception>
#include <iostream>
#include <new>

#include <string>
#include <vector>

#include "tools/pak/cli/cli.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/host/console_streams.h"
#include "tools/pak/host/host.h"

int main(int argc, char** argv) {
  const pak_host::ConsoleStreams streams;
  pak_tool::Console console{std::cout, std::cerr, pak_host::stderrIsTerminal()};
  console.language = pak_tool::chosenLanguage();
  int code = pak_tool::kExitFailure;
  try {
    const std::vector<std::string> arguments = pak_host::commandLineArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    code = pak_tool::runCli(static_cast<int>(pointers.size()), pointers.data(), console);
  } catch (const std::bad_alloc&) {
    pak_tool::sayError(console, {"common.out_of_memory", {}});
  } catch (const std::exception& e) {
    std::cerr << "pak: " << e.what() << '\n';
  } catch (...) {
    pak_tool::sayError(console, {"common.unexpected_failure", {}});
  }
  std::cout.flush();
  return code;
}
