// pak find on the command line: which archive of a game folder serves a
// name, and as which entry (list_archive.h), in the console's language.
#include <CLI/CLI.hpp>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/ops/list_archive.h"

namespace pak_tool {

// Prints three lines: the archive, the entry that serves the name, and its size. Any outcome but
// Done returns the failure code with none of them printed. Quiet is not consulted here, so the
// answer appears under -q as well.
int runFind(const std::string& directory, const std::string& name, const Console& console) {
  ConsoleEvents events(console);
  const FindResult found = findInFolder(directory, name, events);
  if (found.outcome != Outcome::Done) return kExitFailure;
  // A compressed entry shows two numbers, its size and its stored size; a plain one shows its size
  // alone.
  console.out << textFor(console, "find.archive", {found.archive}) << '\n'
              << textFor(console, "find.entry", {found.entry}) << '\n'
              << (found.compressed ? textFor(console, "find.size_compressed",
                                             {std::to_string(found.size), std::to_string(found.storedSize)})
                                   : textFor(console, "find.size_plain", {std::to_string(found.size)}))
              << '\n';
  return kExitSuccess;
}

namespace {

class FindCommandLine : public CommandLine {
 public:
  FindCommandLine(CLI::App& app, Language language) {
    const auto help = [&](const char* key) { return render(language, key); };
    subcommand = app.add_subcommand("find", help("help.find"));
    // CLI11 fills positionals in the order they are added, so DIR must be registered before NAME,
    // or the two arguments would change places.
    subcommand->add_option("DIR", directory_, help("help.find.directory"))->required();
    subcommand->add_option("NAME", name_, help("help.find.name"))->required();
    subcommand->footer(help("help.find.footer"));
  }
  int run(const Console& console) override { return runFind(directory_, name_, console); }

 private:
  // Both strings are written by the parser through references taken in the constructor.
  std::string directory_;
  std::string name_;
};

}  // namespace

std::unique_ptr<CommandLine> addFindCommandLine(CLI::App& app, Language language) {
  return std::make_unique<FindCommandLine>(app, language);
}

}  // namespace pak_tool
