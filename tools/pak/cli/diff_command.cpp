/*
 * Compares two sides and renders the outcome as console text or one JSON document, with an exit
 * code to match. runDiff gets the differences from diffSides, reports the problems as errors,
 * passes the rest to printText or printJson and picks the code. The command object owns the
 * DiffOptions that addDiffCommand binds to the arguments, so parsing has to fill them before run
 * reads them.
 */
#include "tools/pak/cli/diff_command.h"

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/cli/json_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/diff_sides.h"
#include "tools/pak/ops/game_folder.h"

namespace pak_tool {

namespace {

constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;


// Quiet drops only the closing line: the names that differ are still printed, and equal sides
// print nothing at all.
void printText(const DiffOptions& options, const Differences& d, const Console& console) {
  std::ostream& out = console.out;
  for (const std::string& name : d.added) out << textFor(console, "diff.added", {shownName(name)}) << '\n';
  for (const std::string& name : d.removed) out << textFor(console, "diff.removed", {shownName(name)}) << '\n';
  for (const auto& [from, to] : d.caseRenamed) {
    out << textFor(console, "diff.case", {shownName(from), shownName(to)}) << '\n';
  }
  for (const std::string& name : d.changed) out << textFor(console, "diff.changed", {shownName(name)}) << '\n';
  if (console.quiet()) return;
  if (d.equal()) {
    out << textFor(console, "diff.no_differences", {shownHostName(options.first), shownHostName(options.second)}) << '\n';
    return;
  }
  // The counts fill the message by position: added, removed, changed, then renamed, although the
  // lines above list renames before changes. One changed name alone gives "0 added, 0 removed, 1
  // changed, 0 renamed in letter case".
  out << textFor(console, "diff.summary",
                 {std::to_string(d.added.size()), std::to_string(d.removed.size()), std::to_string(d.changed.size()),
                  std::to_string(d.caseRenamed.size())})
      << '\n';
}

void printJson(const DiffOptions& options, const Differences& d, std::ostream& out) {
  const auto names = [](const std::vector<std::string>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const std::string& name : list) array.push_back(nameJson(name));
    return array;
  };
  nlohmann::ordered_json renamed = nlohmann::ordered_json::array();
  for (const auto& [from, to] : d.caseRenamed) renamed.push_back({{"from", nameJson(from)}, {"to", nameJson(to)}});
  // "equal" needs an empty problem list too: a side that was not read whole cannot be called
  // equal, even if no difference turned up.
  const nlohmann::ordered_json document = {
      {"a", pak_host::hostToUtf8(options.first)},
      {"b", pak_host::hostToUtf8(options.second)},
      {"equal", d.equal() && d.problems.empty()},
      {"added", names(d.added)},
      {"removed", names(d.removed)},
      {"changed", names(d.changed)},
      {"caseRenamed", renamed},
      {"problems", englishTexts(d.problems)},
  };
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
  // would throw and lose the whole document.
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runDiff(const DiffOptions& options, const Console& console) {
  ConsoleEvents events(console);
  DiffSidesOptions sides;
  sides.dataOnly = options.dataOnly;
  const DiffResult result = diffSides(options.first, options.second, events, sides);
  const Differences& d = result.differences;
  // Trouble without a listed problem ends here, before any result is printed, so --json writes no
  // document in that case.
  if (result.trouble && d.problems.empty()) return kExitTrouble;
  for (const Message& p : d.problems) sayError(console, p);
  if (options.json) {
    printJson(options, d, console.out);
  } else {
    printText(options, d, console);
  }
  // Problems outrank differences: one changed name together with one problem exits with 2, not 1,
  // though both have been printed by now.
  if (!d.problems.empty()) return kExitTrouble;
  return d.equal() ? kExitSuccess : kExitDiffer;
}

// CLI11 keeps references to the fields of `options` and writes them while parsing, so `options`
// must outlive `app`'s parse.
CLI::App* addDiffCommand(CLI::App& app, DiffOptions& options, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  CLI::App* command = app.add_subcommand("diff", help("help.diff"));
  command->add_option("A", options.first, help("help.diff.side"))->required();
  command->add_option("B", options.second, help("help.diff.side"))->required();
  command->add_flag("--json", options.json, help("help.json"));
  command->add_flag("--data-only", options.dataOnly, help("help.diff.data_only"));
  command->footer(help("help.diff.footer"));
  return command;
}

namespace {

class DiffCommandLine : public CommandLine {
 public:
  DiffCommandLine(CLI::App& app, Language language) { subcommand = addDiffCommand(app, options_, language); }
  int run(const Console& console) override { return runDiff(options_, console); }

 private:
  DiffOptions options_;
};

}  // namespace

std::unique_ptr<CommandLine> addDiffCommandLine(CLI::App& app, Language language) {
  return std::make_unique<DiffCommandLine>(app, language);
}

}  // namespace pak_tool
