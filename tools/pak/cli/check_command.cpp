/*
 * Reports on a game folder, as text through writeCheckText or as one JSON document. runCheck has
 * checkFolder fill a CheckResult, sends its notes through sayError, then passes the folder, the
 * findings and the product verdict on to be written. Findings name an archive by its index in
 * folder.archives(), so they can only be read beside the folder they came from. The exit code
 * follows the outcome after the report is out, so a folder with faults still gets its full report.
 */
#include "tools/pak/cli/check_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/cli/json_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/check_folder.h"
#include "tools/pak/ops/check_text.h"

namespace pak_tool {

namespace {


// These strings are the "reason" values of the JSON report, so changing one changes the output
// that callers read. The switch has no default, which lets a compiler warn when a new Reason is
// not handled.
const char* reasonKey(Reason reason) {
  switch (reason) {
    case Reason::EarlierArchive: return "earlier-archive";
    case Reason::LooseFile: return "loose-file";
    case Reason::EarlierEntry: return "earlier-entry";
    case Reason::LongerName: return "longer-name";
    case Reason::LooseFolder: return "loose-folder";
    case Reason::LookupFails: return "lookup-fails";
    case Reason::NotReached: return "not-reached";
    case Reason::OtherRequest: return "other-request";
  }
  return "";
}

nlohmann::ordered_json entryJson(const GameFolder& folder, size_t archive, const IndexEntry& entry) {
  // "entry" starts as null and is overwritten when the entry has a number, so the key is present
  // either way and keeps its place in the ordered object. `archive` is used as an index unchecked
  // and must be in range.
  nlohmann::ordered_json json = {
      {"archive", pak_host::hostToUtf8(folder.archives()[archive]->hostFileName())},
      {"entry", nullptr},
      {"name", pak_host::toUtf8(entry.name)},
      {"storedName", storedNameHex(entry.name)},
  };
  if (entry.number != kNoNumber) json["entry"] = entry.number;
  return json;
}

// "from" tells a reader which other keys to expect: a path for the loose kinds, an archive and an
// error for a failed lookup, an archive and its entry for an archive answer, and no more for
// nothing.
nlohmann::ordered_json answerJson(const GameFolder& folder, const Served& answer) {
  switch (answer.kind) {
    case Served::Kind::LooseFile: return {{"from", "loose-file"}, {"path", pak_host::hostToUtf8(answer.hostPath)}};
    case Served::Kind::LooseFolder: return {{"from", "loose-folder"}, {"path", pak_host::hostToUtf8(answer.hostPath)}};
    case Served::Kind::Nothing: return {{"from", "nothing"}};
    case Served::Kind::LookupFails: {
      nlohmann::ordered_json json = {{"from", "lookup-fails"}, {"archive", nullptr}, {"error", englishText(answer.failure)}};
      // The index may lie outside the list here, unlike for an entry; "archive" then stays null.
      if (answer.archive < folder.archives().size()) {
        json["archive"] = pak_host::hostToUtf8(folder.archives()[answer.archive]->hostFileName());
      }
      return json;
    }
    case Served::Kind::Entry: {
      nlohmann::ordered_json json = {{"from", "archive"}};
      json.update(entryJson(folder, answer.archive, answer.entry));
      // printJson merges this object into the one for the name asked for, and update overwrites
      // equal keys. Both names are dropped so that the asked name survives: for a.ini served by
      // the entry a.ini.bak, "name" stays a.ini and "entryName" is a.ini.bak.
      json.erase("name");
      json.erase("storedName");
      json["entryName"] = pak_host::toUtf8(answer.entry.name);
      json["size"] = answer.entry.fields.size;
      json["compressed"] = answer.entry.compressed();
      return json;
    }
  }
  return {};
}

nlohmann::ordered_json productJson(const ProductVerdict& verdict) {
  // Null for the whole object keeps "not decided" apart from a verdict with "passes" false.
  if (!verdict.decided) return nullptr;
  return {{"expected", pak_host::toUtf8(verdict.expected)},
          {"found", verdict.found.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(pak_host::toUtf8(verdict.found))},
          {"passes", verdict.passes}};
}

void printJson(const GameFolder& folder, const Findings& found, const ProductVerdict& verdict, std::ostream& out) {
  nlohmann::ordered_json archives = nlohmann::ordered_json::array();
  for (const auto& archive : folder.archives()) {
    archives.push_back({
        {"name", pak_host::hostToUtf8(archive->hostFileName())},
        {"version", archive->reader().header().version},
        {"entryCount", archive->entries().size()},
        {"damaged", !archive->readWhole()},
        {"problems", englishTexts(archive->problemMessages())},
    });
  }
  nlohmann::ordered_json served = nlohmann::ordered_json::array();
  for (const ServedName& name : found.names) {
    nlohmann::ordered_json json = nameJson(name.name);
    json.update(answerJson(folder, name.answer));
    served.push_back(json);
  }
  nlohmann::ordered_json unserved = nlohmann::ordered_json::array();
  for (const Unserved& u : found.unserved) {
    // entry and instead are dereferenced unchecked, so both must be set in each Unserved and what
    // they refer to must still be alive; runCheck keeps the whole CheckResult until the report is
    // written.
    nlohmann::ordered_json json = entryJson(folder, u.archive, *u.entry);
    json["reason"] = reasonKey(u.reason);
    json["fault"] = isFault(u.reason);
    json["instead"] = answerJson(folder, u.instead->answer);
    unserved.push_back(json);
  }
  const nlohmann::ordered_json document = {
      {"folder", pak_host::hostToUtf8(folder.directory())},
      {"archives", archives},
      {"names", served},
      {"unserved", unserved},
      {"problems", englishTexts(found.problems)},
      {"notes", englishTexts(folder.noteMessages())},
      {"product", productJson(verdict)},
  };
  // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the default
  // handler would throw and the report would be lost. The `false` leaves non-ASCII characters
  // unescaped.
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runCheck(const CheckOptions& options, const Console& console) {
  // pak check draws no progress line: its progress is for a window.
  Console withoutProgress = console;
  withoutProgress.progress = false;
  ConsoleEvents events(withoutProgress);
  CheckResult result;
  // On false there is no report at all, just the failure code. Faults found in a folder that was
  // read show up in result.outcome instead.
  if (!checkFolder(options, result, events)) return kExitFailure;
  if (!console.quiet()) {
    // Notes stay off console.out, so that with --json it holds the document alone and can be
    // parsed whole.
    for (const Message& note : result.noteMessages) sayError(console, {"check.note", {}, {note}});
  }
  if (options.json) {
    printJson(result.folder, result.found, result.product, console.out);
  } else {
    writeCheckText(result, console.language, console.out);
  }
  return result.outcome == Outcome::Done ? kExitSuccess : kExitFailure;
}

CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  CLI::App* command = app.add_subcommand("check", help("help.check"));
  command->add_option("GAMEDIR", options.folder, help("help.check.folder"))->required();
  command->add_flag("--json", options.json, help("help.json"));
  // Neither this option nor --product-id is required or tied to the other, so parsing accepts one
  // without the other.
  command->add_option("--launcher", options.product.launcher,
                      help("help.check.launcher"));
  command->add_option("--product-id", options.product.productId,
                      help("help.check.product_id"));
  command->footer(help("help.check.footer"));
  return command;
}

namespace {

class CheckCommandLine : public CommandLine {
 public:
  // options_ is already constructed when this body runs, so the references bound by
  // addCheckCommand are good. They point into this object, which therefore must stay at its
  // address; the factory below creates it on the heap.
  CheckCommandLine(CLI::App& app, Language language) { subcommand = addCheckCommand(app, options_, language); }
  int run(const Console& console) override { return runCheck(options_, console); }

 private:
  CheckOptions options_;
};

}  // namespace

std::unique_ptr<CommandLine> addCheckCommandLine(CLI::App& app, Language language) {
  return std::make_unique<CheckCommandLine>(app, language);
}

}  // namespace pak_tool
