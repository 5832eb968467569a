// pak verify on the command line: the operation (verify_archive.h), each
// problem and warning as "pak: ARCHIVE: ..." on standard error (warnings
// not with -q, unless --strict makes them count), the verdict on standard
// output.
#include <CLI/CLI.hpp>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/verify_archive.h"

namespace pak_tool {

namespace {

// Prints each problem or warning as it is reported, while the verification is still running, so
// these lines come before the verdict. It keeps no counts; runVerify takes those from the result.
class VerifyEvents : public ConsoleEvents {
 public:
  VerifyEvents(const Console& console, std::string archive, bool strict)
      : ConsoleEvents(console), console_(console), archive_(std::move(archive)), strict_(strict) {}
  void report(Severity severity, const Message& message) override {
    if (severity == Severity::Problem) {
      // Problems ignore quiet mode, as they explain a failing exit code. Under strict the same
      // goes for warnings below.
      sayError(console_, {"verify.line", {archive_}, {message}});
    } else if (severity == Severity::Warning && (!console_.quiet() || strict_)) {
      sayError(console_, {"verify.line_warning", {archive_}, {message}});
    }
  }

 private:
  // Only a reference, so the console must outlive this object; runVerify keeps both within one
  // call.
  const Console& console_;
  std::string archive_;
  bool strict_;
};

// Just 1 takes the singular key; 0 takes the plural one, like 2 and above.
Message counted(size_t n, const char* one, const char* many) { return {n == 1 ? one : many, {std::to_string(n)}}; }

}  // namespace

int runVerify(const std::string& archive, const Console& console, bool strict, unsigned threads) {
  // The form for the terminal is used in messages only; the archive is opened by the path as
  // given.
  const std::string shown = pak_host::hostForTerminal(archive);
  VerifyEvents events(console, shown, strict);
  const VerifyResult result = verifyArchive(archive, events, strict, threads);
  // Returns before a verdict is made, so a cancelled run is not summed up as if the whole archive
  // had been checked.
  if (result.outcome == Outcome::Cancelled) {
    sayError(console, {"verify.cancelled"});
    return kExitFailure;
  }
  Message verdict;
  // The order sets the priority: problems outrank warnings, and warnings decide the verdict only
  // under strict.
  if (result.problems > 0) {
    verdict = counted(result.problems, "verify.problems_one", "verify.problems");
  } else if (strict && result.warnings > 0) {
    verdict = {"verify.strict", {}, {counted(result.warnings, "verify.warnings_one", "verify.warnings")}};
  } else {
    verdict = {"verify.ok",
               {std::to_string(result.version)},
               {counted(result.entries, "verify.entries_one", "verify.entries")}};
  }
  // Adds the warning count unless the strict verdict already states it. Two problems and one
  // warning are wrapped here, with or without strict; three warnings alone are wrapped only
  // without it.
  if (result.warnings > 0 && !(result.problems == 0 && strict)) {
    // The new message is built in full before the assignment, so the `verdict` nested in it is the
    // earlier one.
    verdict = {"verify.with_warnings",
               {},
               {verdict, counted(result.warnings, "verify.warnings_one", "verify.warnings")}};
  }
  if (!console.quiet()) console.out << render(console.language, {"verify.line", {shown}, {verdict}}) << '\n';
  // The note on plain entries is left out when the index was not read or a problem was found, and
  // it does not affect the exit code.
  if (result.indexRead && result.problems == 0 && result.plainEntries > 0 && !console.quiet()) {
    console.out << render(console.language,
                          {"verify.line",
                           {shown},
                           {{result.plainEntries == 1 ? "verify.plain_one" : "verify.plain",
                             {std::to_string(result.plainEntries), shown}}}})
                << '\n';
  }
  // The code follows the operation's outcome, not the counts above, so verifyArchive must take
  // strict into account itself; that is why it is passed on.
  return result.outcome == Outcome::Done ? kExitSuccess : kExitFailure;
}

namespace {

class VerifyCommandLine : public CommandLine {
 public:
  VerifyCommandLine(CLI::App& app, Language language) {
    const auto help = [&](const char* key) { return render(language, key); };
    subcommand = app.add_subcommand("verify", help("help.verify"));
    subcommand->add_option("ARCHIVE", archive_, help("help.archive"))->required();
    subcommand->add_flag("--strict", strict_, help("help.verify.strict"));
    subcommand->add_option("-j,--jobs", threads_, help("help.verify.jobs"))
        ->check(CLI::PositiveNumber)
        ->option_text("N");
    subcommand->footer(help("help.verify.footer"));
  }
  int run(const Console& console) override { return runVerify(archive_, console, strict_, threads_); }

 private:
  std::string archive_;
  bool strict_ = false;
  // Stays 0 when -j is absent. The option's check accepts only positive numbers, so a 0 reaching
  // verifyArchive means that no thread count was chosen.
  unsigned threads_ = 0;
};

}  // namespace

std::unique_ptr<CommandLine> addVerifyCommandLine(CLI::App& app, Language language) {
  return std::make_unique<VerifyCommandLine>(app, language);
}

}  // namespace pak_tool
