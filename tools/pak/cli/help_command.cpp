// pak help [COMMAND]: the program's help, or one command's, on standard
// output, as --help shows them.
#include <CLI/CLI.hpp>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/host/host.h"

namespace pak_tool {

namespace {

class HelpCommandLine : public CommandLine {
 public:
  HelpCommandLine(CLI::App& app, Language language) : program_(app) {
    subcommand = app.add_subcommand("help", render(language, "help.help"));
    subcommand->add_option("COMMAND", topic_, render(language, "help.help.command"));
  }

  int run(const Console& console) override {
    if (topic_.empty()) {
      // program_.help() would show the help of the selected command, "help".
      console.out << program_.get_formatter()->make_help(&program_, "pak", CLI::AppFormatMode::Normal);
      return kExitSuccess;
    }
    for (CLI::App* sub : program_.get_subcommands({})) {
      if (sub->get_name() == topic_) {
        console.out << sub->help("pak");
        return kExitSuccess;
      }
    }
    sayError(console, {"cli.unknown_command", {pak_host::hostForTerminal(topic_), commandList()}});
    return kExitUsage;
  }

 private:
  CLI::App& program_;
  std::string topic_;
};

}  // namespace

std::unique_ptr<CommandLine> addHelpCommandLine(CLI::App& app, Language language) {
  return std::make_unique<HelpCommandLine>(app, language);
}

}  // namespace pak_tool
