/*
 * Compares two archives or game folders by what the launcher would get from each, not by their raw
 * entries. readSide fills a Side with the names it serves, keyed for the lookup, and where the
 * content of each lies; compare then matches the two maps and reads contents through sameContent.
 * Asking a side for a name can add to its problems even during the comparison, so compare gathers
 * them into its result. runDiff ties this together: it stops before comparing if either side could
 * not be read properly, prints the result as text or JSON and turns it into the exit code.
 */
#include "tools/pak/diff_command.h"

#include <CLI/CLI.hpp>

#include "tools/pak/messages.h"
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "file/pak_lookup.h"
#include "tools/pak/entry_names.h"
#include "tools/pak/game_folder.h"
#include "tools/pak/host.h"
#include "tools/pak/json_names.h"

namespace pak_tool {

namespace {

// Differences and trouble have codes of their own, so a script can tell "not the same" from "could
// not be compared".
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;


struct SideName {
  std::string name;  // stored name
  ContentSource source;
};

// One side of the comparison: the names it serves by lookup key.
struct Side {
  std::string path;
  // The key is lookupKey(name), while SideName keeps the spelling; this is how compare finds a
  // pair whose names differ only in letter case.
  std::map<std::string, SideName> names;
  std::vector<std::string> problems;
  // Whatever the sources refer to stays open while they are read.
  std::unique_ptr<GameFolder> folder;
  std::unique_ptr<FolderArchive> archive;
};

void addName(Side& side, const std::string& name, const ContentSource& source) {
  // emplace leaves an existing key alone, so the first spelling added for a key is the one that
  // stays.
  side.names.emplace(lookupKey(name), SideName{name, source});
}

// Whether the game asking for `name` asks for it: a name with a doubled
// backslash is asked for as another (the lookup reads "\\" as "\").
bool askedAsItIs(const std::string& name) {
  // c_str() ends at the first zero byte, so a name that holds one does not equal its request
  // either and is passed over.
  const OCString request = archiveRequest(name.c_str());
  return name == (request.text() != nullptr ? request.text() : "");
}

// What `side` serves for `name`: its content, or nothing. A launcher that
// fails on the name (a folder of that name, a lookup that stops) serves
// nothing and adds a problem.
std::optional<ContentSource> serveOn(Side& side, const std::string& name) {
  // A side has an archive, a folder or, when its path was neither, none of them; in the last case
  // it serves nothing.
  if (side.archive) {
    if (const IndexEntry* entry = side.archive->firstMatch(name)) return side.archive->contentOf(*entry);
    return std::nullopt;
  }
  if (!side.folder) return std::nullopt;
  const Served served = side.folder->serve(name);
  if (served.kind == Served::Kind::LooseFile || served.kind == Served::Kind::Entry) {
    return side.folder->contentOf(served);
  }
  if (served.kind == Served::Kind::LookupFails) {
    side.problems.push_back(shownHostName(side.path) + ": asked for " + shownName(name) +
                            ", the launcher fails: " + served.failure);
  } else if (served.kind == Served::Kind::LooseFolder) {
    side.problems.push_back(shownHostName(side.path) + ": asked for " + shownName(name) +
                            ", the launcher finds a folder of that name and fails to open it");
  }
  return std::nullopt;
}

// The content recorded for a name is what firstMatch finds for it, which need not be the entry the
// name came from. An index that was not read whole gives no names, only problems.
void readArchive(Side& side) {
  side.archive = std::make_unique<FolderArchive>(side.path, side.path, side.path);
  const FolderArchive& archive = *side.archive;
  for (const std::string& p : archive.problems()) side.problems.push_back(shownHostName(side.path) + ": " + p);
  if (!archive.readWhole()) return;
  for (const IndexEntry& entry : archive.entries()) {
    if (side.names.count(lookupKey(entry.name)) > 0 || !askedAsItIs(entry.name)) continue;
    if (const std::optional<ContentSource> source = serveOn(side, entry.name)) addName(side, entry.name, *source);
  }
}

void readFolder(Side& side) {
  side.folder = std::make_unique<GameFolder>();
  GameFolder& folder = *side.folder;
  std::string error;
  if (!folder.open(side.path, error)) {
    side.problems.push_back(error);
    return;
  }
  for (const auto& archive : folder.archives()) {
    for (const std::string& p : archive->problems()) {
      side.problems.push_back(shownHostName(archive->path()) + ": " + p);
    }
  }
  // The folder itself decides what a name yields, so the order of the calls below does not choose
  // the content. It does choose the spelling: loose files are asked first, and a later name with
  // the same key is skipped.
  const auto ask = [&](const std::string& name) {
    if (side.names.count(lookupKey(name)) > 0 || !askedAsItIs(name)) return;
    if (const std::optional<ContentSource> source = serveOn(side, name)) addName(side, name, *source);
  };
  for (const LooseFile& loose : folder.looseFiles()) ask(loose.name);
  for (const auto& archive : folder.archives()) {
    for (const IndexEntry& entry : archive->entries()) ask(entry.name);
  }
}

// Failures are recorded in the side and not thrown, so the caller can read both sides and report
// the problems of both at once.
Side readSide(const std::string& path) {
  Side side;
  side.path = path;
  switch (pak_host::nodeKind(path)) {
    case pak_host::NodeKind::File: readArchive(side); break;
    case pak_host::NodeKind::Directory:
    case pak_host::NodeKind::LinkedDirectory: readFolder(side); break;
    case pak_host::NodeKind::Missing: side.problems.push_back(shownHostName(path) + ": no such file or folder"); break;
    case pak_host::NodeKind::DanglingLink:
      side.problems.push_back(shownHostName(path) + ": a symbolic link to nothing");
      break;
    case pak_host::NodeKind::Other:
    case pak_host::NodeKind::Link: side.problems.push_back(shownHostName(path) + ": not an archive or a folder"); break;
  }
  return side;
}

struct Differences {
  std::vector<std::string> added;                                // names of B
  std::vector<std::string> removed;                              // names of A
  std::vector<std::string> changed;                              // names of B
  std::vector<std::pair<std::string, std::string>> caseRenamed;  // A's name, B's name
  std::vector<std::string> problems;
  // Problems do not count here; callers have to look at them separately before they call the sides
  // equal.
  bool equal() const { return added.empty() && removed.empty() && changed.empty() && caseRenamed.empty(); }
};

// A name that only one side serves under its own name may still be served
// by the other: from an entry that begins with it, or from a loose file
// whose name the file system takes as the same (Ωα.txt for ωα.txt). What
// the player gets is then compared, not the names.
void compareOneSided(const std::string& name, const ContentSource& mine, Side& other,
                     std::vector<std::string>& missing, Differences& d) {
  // `missing` is one of the lists inside `d`. If serveOn fails on the name, the name is listed
  // there and the failure is also recorded in the other side's problems.
  const std::optional<ContentSource> theirs = serveOn(other, name);
  if (!theirs) {
    missing.push_back(name);
    return;
  }
  std::string error;
  const std::optional<bool> same = sameContent(mine, *theirs, error);
  if (!same) {
    d.problems.push_back(error);
  } else if (!*same) {
    d.changed.push_back(name);
  }
}

// The first pass handles only names whose key B lacks, and the second takes all of B's names, so a
// key that both sides have is compared once.
Differences compare(Side& a, Side& b) {
  Differences d;
  for (const auto& [key, name] : a.names) {
    if (b.names.count(key) == 0) compareOneSided(name.name, name.source, b, d.removed, d);
  }
  for (const auto& [key, name] : b.names) {
    const auto there = a.names.find(key);
    if (there == a.names.end()) {
      compareOneSided(name.name, name.source, a, d.added, d);
      continue;
    }
    // Spelling and content are judged apart: Maps\A.txt against maps\a.txt with other bytes is
    // listed both as renamed in case and as changed.
    if (there->second.name != name.name) d.caseRenamed.emplace_back(there->second.name, name.name);
    std::string error;
    const std::optional<bool> same = sameContent(there->second.source, name.source, error);
    if (!same) {
      d.problems.push_back(error);
    } else if (!*same) {
      d.changed.push_back(name.name);
    }
  }
  // Picks up what serveOn added while the other side's names were being asked for; without this
  // those failures would not reach the exit code.
  for (Side* side : {&a, &b}) {
    for (const std::string& p : side->problems) d.problems.push_back(p);
    side->problems.clear();
  }
  // The maps run in the order of their keys, so the lists are sorted again into the order of the
  // lookup; case renames go by B's name.
  const auto byName = [](const std::string& x, const std::string& y) { return lookupOrderLess(x, y); };
  std::sort(d.added.begin(), d.added.end(), byName);
  std::sort(d.removed.begin(), d.removed.end(), byName);
  std::sort(d.changed.begin(), d.changed.end(), byName);
  std::sort(d.caseRenamed.begin(), d.caseRenamed.end(),
            [&](const auto& x, const auto& y) { return byName(x.second, y.second); });
  return d;
}

// Equal sides print nothing. Quiet drops only the line of totals and keeps the list of names.
void printText(const Differences& d, bool quiet, std::ostream& out) {
  for (const std::string& name : d.added) out << "added    " << shownName(name) << '\n';
  for (const std::string& name : d.removed) out << "removed  " << shownName(name) << '\n';
  for (const auto& [from, to] : d.caseRenamed) {
    out << "case     " << shownName(from) << " -> " << shownName(to) << '\n';
  }
  for (const std::string& name : d.changed) out << "changed  " << shownName(name) << '\n';
  if (d.equal() || quiet) return;
  out << d.added.size() << " added, " << d.removed.size() << " removed, " << d.changed.size() << " changed, "
      << d.caseRenamed.size() << " renamed in letter case\n";
}

void printJson(const DiffOptions& options, const Differences& d, std::ostream& out) {
  const auto names = [](const std::vector<std::string>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const std::string& name : list) array.push_back(nameJson(name));
    return array;
  };
  nlohmann::ordered_json renamed = nlohmann::ordered_json::array();
  // Each inner list is a string and a value, which makes nlohmann build an object {"from": ...,
  // "to": ...} and not an array.
  for (const auto& [from, to] : d.caseRenamed) renamed.push_back({{"from", nameJson(from)}, {"to", nameJson(to)}});
  const nlohmann::ordered_json document = {
      {"a", pak_host::hostToUtf8(options.first)},
      {"b", pak_host::hostToUtf8(options.second)},
      {"equal", d.equal() && d.problems.empty()},
      {"added", names(d.added)},
      {"removed", names(d.removed)},
      {"changed", names(d.changed)},
      {"caseRenamed", renamed},
      {"problems", d.problems},
  };
  // A problem text may hold bytes that are not valid UTF-8; `replace` writes a substitute
  // character where the default handler would throw.
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runDiff(const DiffOptions& options, const Console& console) {
  Side a = readSide(options.first);
  Side b = readSide(options.second);
  bool trouble = false;
  for (const Side* side : {&a, &b}) {
    for (const std::string& p : side->problems) console.err << "pak: " << p << '\n';
    trouble = trouble || !side->problems.empty();
    if (side->folder && !console.quiet()) {
      for (const std::string& note : side->folder->notes()) console.err << "pak: note: " << note << '\n';
      for (const std::string& note : side->folder->unusableArchives()) console.err << "pak: note: " << note << '\n';
    }
  }
  // Leaves before anything is written to the output, even with --json. Notes do not lead here;
  // only problems do.
  if (trouble) return kExitTrouble;

  const Differences d = compare(a, b);
  for (const std::string& p : d.problems) console.err << "pak: " << p << '\n';
  if (options.json) {
    printJson(options, d, console.out);
  } else {
    printText(d, console.quiet(), console.out);
  }
  // Trouble outranks differences: if one content cannot be read and another differs, the result is
  // still printed, but the code is kExitTrouble.
  if (!d.problems.empty()) return kExitTrouble;
  return d.equal() ? kExitSuccess : kExitDiffer;
}

// The parser keeps references into `options` and fills them when it parses, so `options` must
// outlive the parsing. The help texts are rendered at once, in the language given here.
CLI::App* addDiffCommand(CLI::App& app, DiffOptions& options, Language language) {
  const auto help = [&](const char* key) { return render(language, key); };
  CLI::App* command = app.add_subcommand("diff", help("help.diff"));
  command->add_option("A", options.first, help("help.diff.side"))->required();
  command->add_option("B", options.second, help("help.diff.side"))->required();
  command->add_flag("--json", options.json, help("help.json"));
  command->footer(help("help.diff.footer"));
  return command;
}

}  // namespace pak_tool
