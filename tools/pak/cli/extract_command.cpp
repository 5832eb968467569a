// pak extract on the command line: the operation (extract_archive.h) with
// its events rendered on the console, -O's contents to standard output.
#include <CLI/CLI.hpp>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/extract_archive.h"

namespace pak_tool {

// Only a cancelled run gets its message here; every outcome other than Done, cancelled included,
// becomes the same failure code.
int runExtract(const ExtractOptions& options, const Console& console) {
  ConsoleEvents events(console);
  // This has to come before extractArchive writes anything: on Windows a text-mode standard output
  // would turn each \n byte of the contents into \r\n.
  if (options.toStdout) pak_host::makeStdoutBinary();
  const ExtractResult result = extractArchive(options, events, &console.out);
  if (result.outcome == Outcome::Cancelled) sayError(console, {"extract.cancelled"});
  return result.outcome == Outcome::Done ? kExitSuccess : kExitFailure;
}

namespace {

// Ties the parsed arguments to runExtract: the options registered in the constructor point into
// extract_, which parsing fills and run then reads, so the object must stay alive and in place
// between the two.
class ExtractCommandLine : public CommandLine {
 public:
  ExtractCommandLine(CLI::App& app, Language language) {
    const auto help = [&](const char* key) { return render(language, key); };
    subcommand = app.add_subcommand("extract", help("help.extract"));
    subcommand->add_option("ARCHIVE", extract_.archive, help("help.archive"))->required();
    subcommand->add_option("NAME", extract_.names, help("help.extract.name"));
    subcommand->add_option("-C", extract_.directory, help("help.extract.directory"))
        ->option_text("DIR")
        ->capture_default_str();
    subcommand->add_flag("-O,--to-stdout", extract_.toStdout, help("help.extract.to_stdout"));
    subcommand->add_flag("-k,--keep", extract_.keep, help("help.extract.keep"));
    subcommand->add_option("--exclude", extract_.excludes, help("help.extract.exclude"))
        ->option_text("PATTERN");
    // The check runs during parsing, so -j 0 or a negative count is refused before run is called;
    // without -j, threads keeps the value ExtractOptions starts with.
    subcommand->add_option("-j,--jobs", extract_.threads, help("help.extract.jobs"))
        ->check(CLI::PositiveNumber)
        ->option_text("N");
    subcommand->footer(help("help.extract.footer"));
  }
  int run(const Console& console) override { return runExtract(extract_, console); }

 private:
  ExtractOptions extract_;
};

}  // namespace

std::unique_ptr<CommandLine> addExtractCommandLine(CLI::App& app, Language language) {
  return std::make_unique<ExtractCommandLine>(app, language);
}

}  // namespace pak_tool
