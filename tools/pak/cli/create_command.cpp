// pak create on the command line: the operation (create_archive.h) with
// its events rendered on the console, and the summary of the archive.
//
// The run has two stages. Collecting (create_inputs.h) walks the PATHs,
// turns every file's path into its stored name, checks the names and that
// every file is there and small enough; any problem ends the run
// there, before anything is written, and so does an OUT that cannot be
// written (a directory, a missing folder) or entries that would pass the
// format's 2 GiB (a file that cannot be opened ends it when it is read,
// with nothing written either). Writing streams the files in the tool's order
// (entry_names.h) through the format's writer (file/pak_writer.h), on -j
// threads, into one temporary file beside OUT, renamed over OUT once it is
// complete: the disk needs no more room than the finished archive. The
// temporary file goes on every way out, a failure thrown from anywhere
// inside included, and every failure ends with a "pak:" message and exit
// code 1.
#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/cli/input_options.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/create_archive.h"

namespace pak_tool {

namespace {

// A whole number from `text` within [low, high], or false.
bool parseNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 3) return false;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  value = n;
  return true;
}

// --format, --compress and --level are taken as words and checked here,
// so that a bad value is named in the console's language.
class CreateCommandLine : public CommandLine {
 public:
  CreateCommandLine(CLI::App& app, Language language) {
    const auto help = [&](const char* key) { return render(language, key); };
    subcommand = app.add_subcommand("create", help("help.create"));
    subcommand->add_option("OUT", create_.output, help("help.create.out"))->required();
    subcommand->add_option("PATH", create_.paths, help("help.create.path"));
    subcommand->add_option("--format", format_, help("help.create.format"))->capture_default_str();
    subcommand->add_option("--compress", compression_, help("help.create.compress"))
        ->capture_default_str();
    subcommand->add_option("--level", level_, help("help.create.level"))->capture_default_str();
    subcommand->add_flag("--trust-times", create_.trustTimes, help("help.create.trust_times"));
    addInputOptions(*subcommand, create_, language);
    subcommand->footer(help("help.create.footer"));
  }

  int run(const Console& console) override {
    static const std::map<std::string, pak_writer::Compression> kCompression = {
        {"auto", pak_writer::Compression::Auto},
        {"always", pak_writer::Compression::Always},
        {"never", pak_writer::Compression::Never}};
    int version = 0;
    if (!parseNumber(format_, 0, static_cast<int>(pak::kNewestVersion), version)) {
      sayError(console, {"cli.bad_format", {pak_host::hostForTerminal(format_)}});
      return kExitUsage;
    }
    if (kCompression.count(compression_) == 0) {
      sayError(console, {"cli.bad_compression", {pak_host::hostForTerminal(compression_)}});
      return kExitUsage;
    }
    if (!parseNumber(level_, 0, 9, create_.level)) {
      sayError(console, {"cli.bad_level", {pak_host::hostForTerminal(level_)}});
      return kExitUsage;
    }
    if (create_.output == "-") {
      // The archive is written whole to a temporary file and renamed into
      // place; a stream has no place to rename into.
      sayError(console, {"cli.output_is_stdout", {}});
      return kExitUsage;
    }
    if (create_.paths.empty() && create_.namesFrom.empty()) {
      sayError(console, {"cli.no_path", {}});
      return kExitUsage;
    }
    if (create_.nullSeparated && create_.namesFrom.empty()) {
      sayError(console, {"cli.null_without_list", {}});
      return kExitUsage;
    }
    create_.version = static_cast<uint32_t>(version);
    create_.compression = kCompression.at(compression_);
    return runCreate(create_, console);
  }

 private:
  CreateOptions create_;
  std::string format_ = std::to_string(pak::kDefaultVersion);
  std::string compression_ = "auto";
  std::string level_ = "6";
};

}  // namespace

std::unique_ptr<CommandLine> addCreateCommandLine(CLI::App& app, Language language) {
  return std::make_unique<CreateCommandLine>(app, language);
}

int runCreate(const CreateOptions& options, const Console& console) {
  ConsoleEvents events(console);
  const CreateResult result = createArchive(options, events, console.in != nullptr ? console.in : &std::cin);
  switch (result.outcome) {
    case Outcome::Done:
      break;
    case Outcome::Usage:
      return kExitUsage;
    case Outcome::Failed:
      return kExitFailure;
    case Outcome::Cancelled:
      sayError(console, {"create.cancelled", {}});
      return kExitFailure;
  }
  if (console.quiet()) return kExitSuccess;
  console.out << textFor(console, result.entries == 1 ? "create.summary_one" : "create.summary",
                         {result.output, std::to_string(result.entries), std::to_string(result.archiveSize),
                          std::to_string(result.version)})
              << '\n';
  return kExitSuccess;
}

}  // namespace pak_tool
