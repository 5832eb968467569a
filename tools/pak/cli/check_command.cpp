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

namespace pak_tool {

namespace {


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

// Columns a text takes on a terminal, for lining up. The text is UTF-8
// (on Windows too: a console gets it as Unicode), where the three-byte
// characters (kana, kanji, full-width forms) are two columns wide, but for
// the half-width katakana (U+FF61-U+FF9F, bytes EF BD A1 to EF BE 9F).
size_t displayWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    const bool halfWidthKana = byte == 0xEF && i + 1 < text.size() && (text[i + 1] == '\xBD' || text[i + 1] == '\xBE');
    width += byte >= 0xE0 && !halfWidthKana ? 2 : 1;
  }
  return width;
}

// Where a served name comes from, in a few words.
std::string sourceText(const Console& console, const GameFolder& folder, const Served& answer) {
  switch (answer.kind) {
    case Served::Kind::LooseFile: return textFor(console, "check.source.loose_file");
    case Served::Kind::LooseFolder: return textFor(console, "check.source.loose_folder");
    case Served::Kind::LookupFails: return textFor(console, "check.source.lookup_fails");
    case Served::Kind::Nothing: return textFor(console, "check.source.nothing");
    case Served::Kind::Entry: return shownHostName(folder.archives()[answer.archive]->hostFileName());
  }
  return "";
}

Message reasonText(const GameFolder& folder, const Unserved& u) {
  const Served& answer = u.instead->answer;
  switch (u.reason) {
    case Reason::EarlierArchive:
      return {"check.reason.earlier_archive", {}, {describeEntry(folder, answer.archive, answer.entry)}};
    case Reason::LooseFile: return {"check.reason.loose_file", {shownHostName(answer.hostPath)}};
    case Reason::EarlierEntry:
      return {"check.reason.earlier_entry", {}, {describeEntry(folder, answer.archive, answer.entry)}};
    case Reason::LongerName:
      return {"check.reason.longer_name", {}, {describeEntry(folder, answer.archive, answer.entry)}};
    case Reason::LooseFolder: return {"check.reason.loose_folder"};
    case Reason::LookupFails: return {"check.reason.lookup_fails", {}, {answer.failure}};
    case Reason::NotReached: return {"check.reason.not_reached"};
    case Reason::OtherRequest: {
      const std::string request = shownName(launcherRequest(u.entry->name));
      if (answer.kind == Served::Kind::Entry) {
        return {"check.reason.other_request", {request}, {describeEntry(folder, answer.archive, answer.entry)}};
      }
      if (answer.kind == Served::Kind::LooseFile) {
        return {"check.reason.other_request_loose", {request, shownHostName(answer.hostPath)}};
      }
      return {"check.reason.other_request_nothing", {request}};
    }
  }
  return {};
}

Message counted(size_t n, const char* one, const char* many) { return {n == 1 ? one : many, {std::to_string(n)}}; }

void printText(const GameFolder& folder, const Findings& found, const Console& console) {
  std::ostream& out = console.out;
  const auto say = [&](const Message& message) { return render(console.language, message); };
  const auto& archives = folder.archives();
  out << textFor(console, "check.heading.archives", {std::to_string(archives.size())}) << '\n';
  for (size_t a = 0; a < archives.size(); ++a) {
    const FolderArchive& archive = *archives[a];
    out << "  " << (a + 1) << ". " << shownHostName(archive.hostFileName()) << "  "
        << say({archive.readWhole() ? "check.archive_facts" : "check.archive_facts_damaged",
                {std::to_string(archive.reader().header().version)},
                {counted(archive.entries().size(), "check.entries_one", "check.entries")}})
        << '\n';
  }

  const std::string looseFile = textFor(console, "check.source.loose_file");
  size_t width = displayWidth(looseFile);
  for (const auto& archive : archives) width = std::max(width, displayWidth(shownHostName(archive->hostFileName())));
  size_t servedCount = 0;
  for (const ServedName& name : found.names) {
    servedCount += name.answer.kind == Served::Kind::LooseFile || name.answer.kind == Served::Kind::Entry;
  }
  out << '\n' << textFor(console, "check.heading.served", {std::to_string(servedCount)}) << '\n';
  for (const ServedName& name : found.names) {
    if (name.answer.kind != Served::Kind::LooseFile && name.answer.kind != Served::Kind::Entry) continue;
    std::string source = sourceText(console, folder, name.answer);
    source.append(width - std::min(width, displayWidth(source)), ' ');
    out << "  " << source << "  " << shownName(name.name);
    if (name.answer.kind == Served::Kind::Entry && name.answer.entry.name != name.name) {
      out << "  " << textFor(console, "check.served_by_entry", {shownName(name.answer.entry.name)});
    }
    out << '\n';
  }

  out << '\n' << textFor(console, "check.heading.unserved", {std::to_string(found.unserved.size())}) << '\n';
  for (const Unserved& u : found.unserved) {
    out << "  " << say({"check.unserved_line", {}, {describeEntry(folder, u.archive, *u.entry), reasonText(folder, u)}})
        << '\n';
  }

  if (!found.problems.empty()) {
    out << '\n' << textFor(console, "check.heading.problems", {std::to_string(found.problems.size())}) << '\n';
    for (const Message& p : found.problems) out << "  " << say(p) << '\n';
  }
  out << '\n'
      << say({"check.summary",
              {},
              {counted(archives.size(), "check.archives_one", "check.archives"),
               counted(folder.looseFiles().size(), "check.loose_files_one", "check.loose_files"),
               counted(servedCount, "check.names_served_one", "check.names_served"),
               counted(found.unserved.size(), "check.unserved_one", "check.unserved"),
               counted(found.problems.size(), "check.problems_one", "check.problems")}})
      << '\n';
}

nlohmann::ordered_json entryJson(const GameFolder& folder, size_t archive, const IndexEntry& entry) {
  nlohmann::ordered_json json = {
      {"archive", pak_host::hostToUtf8(folder.archives()[archive]->hostFileName())},
      {"entry", nullptr},
      {"name", pak_host::toUtf8(entry.name)},
      {"storedName", storedNameHex(entry.name)},
  };
  if (entry.number != kNoNumber) json["entry"] = entry.number;
  return json;
}

nlohmann::ordered_json answerJson(const GameFolder& folder, const Served& answer) {
  switch (answer.kind) {
    case Served::Kind::LooseFile: return {{"from", "loose-file"}, {"path", pak_host::hostToUtf8(answer.hostPath)}};
    case Served::Kind::LooseFolder: return {{"from", "loose-folder"}, {"path", pak_host::hostToUtf8(answer.hostPath)}};
    case Served::Kind::Nothing: return {{"from", "nothing"}};
    case Served::Kind::LookupFails: {
      nlohmann::ordered_json json = {{"from", "lookup-fails"}, {"archive", nullptr}, {"error", englishText(answer.failure)}};
      if (answer.archive < folder.archives().size()) {
        json["archive"] = pak_host::hostToUtf8(folder.archives()[answer.archive]->hostFileName());
      }
      return json;
    }
    case Served::Kind::Entry: {
      nlohmann::ordered_json json = {{"from", "archive"}};
      json.update(entryJson(folder, answer.archive, answer.entry));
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
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runCheck(const CheckOptions& options, const Console& console) {
  // pak check draws no progress line: its progress is for a window.
  Console withoutProgress = console;
  withoutProgress.progress = false;
  ConsoleEvents events(withoutProgress);
  CheckResult result;
  if (!checkFolder(options, result, events)) return kExitFailure;
  if (!console.quiet()) {
    for (const Message& note : result.noteMessages) sayError(console, {"check.note", {}, {note}});
  }
  if (options.json) {
    printJson(result.folder, result.found, result.product, console.out);
  } else {
    printCheckText(result, console);
  }
  return result.outcome == Outcome::Done ? kExitSuccess : kExitFailure;
}

std::string checkSourceText(const Console& console, const GameFolder& folder, const Served& answer) {
  return sourceText(console, folder, answer);
}

Message checkReasonMessage(const GameFolder& folder, const Unserved& unserved) { return reasonText(folder, unserved); }

void printCheckText(const CheckResult& result, const Console& console) {
  if (!result.product.summaryMessage.key.empty()) console.out << render(console.language, result.product.summaryMessage) << "\n\n";
  printText(result.folder, result.found, console);
}

CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  CLI::App* command = app.add_subcommand("check", help("help.check"));
  command->add_option("GAMEDIR", options.folder, help("help.check.folder"))->required();
  command->add_flag("--json", options.json, help("help.json"));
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
