// pak list on the command line: the operation (list_archive.h) and their results as text in the console's language,
// or (list --json) as JSON for scripts, the same in every language.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>

#include "tools/pak/cli/command_table.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/cli/json_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/list_archive.h"

namespace pak_tool {

namespace {

// The columns a terminal gives `text`: a character outside ASCII takes
// two, as the Japanese headings' characters do; close enough for the
// headings, which are all this pads.
size_t columnsOf(const std::string& text) {
  size_t columns = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      ++columns;
    } else if (byte >= 0xC0) {
      columns += 2;
    }
  }
  return columns;
}

// `text` padded to `width` columns, on the left (`right`: the text ends at
// the column, as numbers do) or on the right.
std::string padded(const std::string& text, size_t width, bool right) {
  const size_t columns = columnsOf(text);
  const std::string room(columns < width ? width - columns : 0, ' ');
  return right ? room + text : text + room;
}

void printText(const ListResult& listed, const Console& console) {
  std::ostream& out = console.out;
  out << padded(textFor(console, "list.column.size"), 10, true) << ' '
      << padded(textFor(console, "list.column.stored"), 10, true) << ' '
      << padded(textFor(console, "list.column.kind"), 5, false) << ' '
      << padded(textFor(console, "list.column.position"), 10, true) << "  " << textFor(console, "list.column.name")
      << '\n';
  const std::string zlib = padded(textFor(console, "list.kind.zlib"), 5, false);
  const std::string plain = padded(textFor(console, "list.kind.plain"), 5, false);
  for (const IndexEntry& e : listed.entries) {
    char line[96];
    std::snprintf(line, sizeof line, "%10lu %10llu ", static_cast<unsigned long>(e.fields.size),
                  static_cast<unsigned long long>(e.storedSize));
    out << line << (e.compressed() ? zlib : plain);
    std::snprintf(line, sizeof line, " %10llu  ", static_cast<unsigned long long>(e.position));
    out << line << pak_host::forTerminal(e.name) << '\n';
  }
}

// Printed whatever was read, so that a script always gets a document: the
// entries read before a fault, "complete" false and the problems. The
// header's fields are null when the header could not be read.
void printJson(const ListResult& listed, std::ostream& out) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const IndexEntry& e : listed.entries) {
    entries.push_back({
        {"name", pak_host::toUtf8(e.name)},
        {"storedName", storedNameHex(e.fields.name)},
        {"size", e.fields.size},
        {"storedSize", e.storedSize},
        {"compressed", e.compressed()},
        {"offset", e.fields.offset},
        {"position", e.position},
    });
  }
  nlohmann::ordered_json document = {
      {"archive", pak_host::hostToUtf8(listed.archive)},
      {"version", listed.headerRead ? nlohmann::ordered_json(listed.header.version) : nlohmann::ordered_json()},
      {"entryCount",
       listed.headerRead ? nlohmann::ordered_json(listed.header.entryCount) : nlohmann::ordered_json()},
      {"complete", listed.complete},
      {"entries", entries},
      {"problems", englishTexts(listed.problemMessages)},
  };
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runList(const std::string& archive, bool json, const Console& console) {
  const ListResult listed = listArchive(archive);
  if (json) {
    printJson(listed, console.out);
  } else if (listed.complete || !listed.entries.empty()) {
    // What was read; the problems follow on stderr.
    printText(listed, console);
  }
  for (const Message& problem : listed.problemMessages) {
    sayError(console, {"list.problem", {pak_host::hostForTerminal(archive)}, {problem}});
  }
  return listed.outcome == Outcome::Done ? kExitSuccess : kExitFailure;
}

namespace {

class ListCommandLine : public CommandLine {
 public:
  ListCommandLine(CLI::App& app, Language language) {
    const auto help = [&](const char* key) { return render(language, key); };
    subcommand = app.add_subcommand("list", help("help.list"));
    subcommand->add_option("ARCHIVE", archive_, help("help.archive"))->required();
    subcommand->add_flag("--json", json_, help("help.json"));
    subcommand->footer(help("help.list.footer"));
  }
  int run(const Console& console) override { return runList(archive_, json_, console); }

 private:
  std::string archive_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<CommandLine> addListCommandLine(CLI::App& app, Language language) {
  return std::make_unique<ListCommandLine>(app, language);
}

}  // namespace pak_tool
