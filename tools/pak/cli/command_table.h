// The commands of the pak tool as the command line holds them, one file
// each (NAME_command.cpp): every file adds its subcommand with its options
// and its help, and runs it once parsed. cli.cpp keeps the table of them,
// in the order the help lists them, the global options and the dispatch.
#pragma once

#include <memory>
#include <string>

#include "tools/pak/cli/commands.h"
#include "tools/pak/messages/language.h"

namespace CLI {
class App;
}

namespace pak_tool {

// One command on the command line: its subcommand, whose options are
// bound to the object's own fields, and its run once the line is parsed.
class CommandLine {
 public:
  virtual ~CommandLine() = default;
  // The exit code (commands.h); `console` has the global options applied.
  virtual int run(const Console& console) = 0;
  CLI::App* subcommand = nullptr;  // owned by the program's App
};

// Each adds its subcommand to `app` (the program's), its help in `language`.
std::unique_ptr<CommandLine> addCreateCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addListCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addExtractCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addVerifyCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addFindCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addCheckCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addDiffCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addPatchCommandLine(CLI::App& app, Language language);
std::unique_ptr<CommandLine> addBrandCommandLine(CLI::App& app, Language language);
// `pak help [COMMAND]`: the program's help, or a command's.
std::unique_ptr<CommandLine> addHelpCommandLine(CLI::App& app, Language language);

// The table's names, ", " between them, as the usage errors list them.
std::string commandList();

}  // namespace pak_tool
