/*
 * Hands the arguments over unchanged and leaves the standard streams alone, so no state is ever
 * allocated.
 */
#include "tools/pak/host/console_streams.h"

namespace pak_host {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

struct ConsoleStreams::State {};

ConsoleStreams::ConsoleStreams() = default;
ConsoleStreams::~ConsoleStreams() = default;

}  // namespace pak_host
