// The pak tool's command line: parses the arguments with CLI11, runs the
// command and returns the exit code (commands.h). Help goes to `out`,
// usage errors to `err` with exit code 2.
#pragma once

#include "tools/pak/cli/commands.h"

namespace pak_tool {

int runCli(int argc, const char* const* argv, const Console& console);

}  // namespace pak_tool
