#include "tools/pak/ops/diff_sides.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>

#include "file/pak_lookup.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/content_source.h"
#include "tools/pak/ops/game_folder.h"

namespace pak_tool {

namespace {

struct SideName {
  std::string name;  // stored name
  ContentSource source;
};

// One side of the comparison: the names it serves by lookup key.
struct Side {
  std::string path;
  std::map<std::string, SideName> names;
  std::vector<Message> problems;
  // Whatever the sources refer to stays open while they are read.
  std::unique_ptr<GameFolder> folder;
  std::unique_ptr<FolderArchive> archive;
};

void addName(Side& side, const std::string& name, const ContentSource& source) {
  side.names.emplace(lookupKey(name), SideName{name, source});
}

// Whether the game asking for `name` asks for it: a name with a doubled
// backslash is asked for as another (the lookup reads "\\" as "\").
bool askedAsItIs(const std::string& name) {
  const OCString request = archiveRequest(name.c_str());
  return name == (request.text() != nullptr ? request.text() : "");
}

// What `side` serves for `name`: its content, or nothing. A launcher that
// fails on the name (a folder of that name, a lookup that stops) serves
// nothing and adds a problem.
std::optional<ContentSource> serveOn(Side& side, const std::string& name) {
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
    side.problems.push_back({"diff.lookup_fails", {shownHostName(side.path), shownName(name)}, {served.failure}});
  } else if (served.kind == Served::Kind::LooseFolder) {
    side.problems.push_back({"diff.loose_folder", {shownHostName(side.path), shownName(name)}});
  }
  return std::nullopt;
}

void readArchive(Side& side) {
  side.archive = std::make_unique<FolderArchive>(side.path, side.path, side.path);
  const FolderArchive& archive = *side.archive;
  for (const Message& p : archive.problemMessages()) {
    side.problems.push_back({"list.problem", {shownHostName(side.path)}, {p}});
  }
  if (!archive.readWhole()) return;
  for (const IndexEntry& entry : archive.entries()) {
    if (side.names.count(lookupKey(entry.name)) > 0 || !askedAsItIs(entry.name)) continue;
    if (const std::optional<ContentSource> source = serveOn(side, entry.name)) addName(side, entry.name, *source);
  }
}

// A file at the top of a game folder that is no data of the game: one of
// its archives, or a program or library (ASCII letters of the extension in
// any case).
bool isFolderMachinery(const GameFolder& folder, const LooseFile& loose) {
  if (loose.name.find('\\') != std::string::npos) return false;
  for (const auto& archive : folder.archives()) {
    if (archive->hostFileName() == loose.hostName) return true;
  }
  if (loose.name.size() < 4) return false;
  std::string end = loose.name.substr(loose.name.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".exe" || end == ".dll";
}

void readFolder(Side& side, const DiffSidesOptions& options) {
  side.folder = std::make_unique<GameFolder>();
  GameFolder& folder = *side.folder;
  Message error;
  if (!folder.open(side.path, error)) {
    side.problems.push_back({"common.detail", {}, {error}});
    return;
  }
  for (const auto& archive : folder.archives()) {
    for (const Message& p : archive->problemMessages()) {
      side.problems.push_back({"list.problem", {shownHostName(archive->path())}, {p}});
    }
  }
  const auto ask = [&](const std::string& name) {
    if (side.names.count(lookupKey(name)) > 0 || !askedAsItIs(name)) return;
    if (const std::optional<ContentSource> source = serveOn(side, name)) addName(side, name, *source);
  };
  for (const LooseFile& loose : folder.looseFiles()) {
    if (!options.dataOnly || !isFolderMachinery(folder, loose)) ask(loose.name);
  }
  for (const auto& archive : folder.archives()) {
    for (const IndexEntry& entry : archive->entries()) ask(entry.name);
  }
}

Side readSide(const std::string& path, const DiffSidesOptions& options) {
  Side side;
  side.path = path;
  switch (pak_host::nodeKind(path)) {
    case pak_host::NodeKind::File: readArchive(side); break;
    case pak_host::NodeKind::Directory:
    case pak_host::NodeKind::LinkedDirectory: readFolder(side, options); break;
    case pak_host::NodeKind::Missing: side.problems.push_back({"diff.missing", {shownHostName(path)}}); break;
    case pak_host::NodeKind::DanglingLink: side.problems.push_back({"diff.dangling_link", {shownHostName(path)}}); break;
    case pak_host::NodeKind::Other:
    case pak_host::NodeKind::Link:
      side.problems.push_back({"diff.not_archive_or_folder", {shownHostName(path)}});
      break;
  }
  return side;
}


// A name that only one side serves under its own name may still be served
// by the other: from an entry that begins with it, or from a loose file
// whose name the file system takes as the same (Ωα.txt for ωα.txt). What
// the player gets is then compared, not the names.
void compareOneSided(const std::string& name, const ContentSource& mine, Side& other,
                     std::vector<std::string>& missing, Differences& d) {
  const std::optional<ContentSource> theirs = serveOn(other, name);
  if (!theirs) {
    missing.push_back(name);
    return;
  }
  Message error;
  const std::optional<bool> same = sameContent(mine, *theirs, error);
  if (!same) {
    d.problems.push_back({"common.detail", {}, {error}});
  } else if (!*same) {
    d.changed.push_back(name);
  }
}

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
    if (there->second.name != name.name) d.caseRenamed.emplace_back(there->second.name, name.name);
    Message error;
    const std::optional<bool> same = sameContent(there->second.source, name.source, error);
    if (!same) {
      d.problems.push_back({"common.detail", {}, {error}});
    } else if (!*same) {
      d.changed.push_back(name.name);
    }
  }
  for (Side* side : {&a, &b}) {
    for (const Message& p : side->problems) d.problems.push_back(p);
    side->problems.clear();
  }
  const auto byName = [](const std::string& x, const std::string& y) { return lookupOrderLess(x, y); };
  std::sort(d.added.begin(), d.added.end(), byName);
  std::sort(d.removed.begin(), d.removed.end(), byName);
  std::sort(d.changed.begin(), d.changed.end(), byName);
  std::sort(d.caseRenamed.begin(), d.caseRenamed.end(),
            [&](const auto& x, const auto& y) { return byName(x.second, y.second); });
  return d;
}

}  // namespace

DiffResult diffSides(const std::string& first, const std::string& second, OperationEvents& events,
                     const DiffSidesOptions& options) {
  DiffResult result;
  Side a = readSide(first, options);
  Side b = readSide(second, options);
  for (const Side* side : {&a, &b}) {
    for (const Message& p : side->problems) events.report(Severity::Problem, p);
    result.trouble = result.trouble || !side->problems.empty();
    if (side->folder) {
      for (const Message& note : side->folder->noteMessages()) events.report(Severity::Info, note);
      for (const Message& note : side->folder->unusableArchiveMessages()) events.report(Severity::Info, note);
    }
  }
  if (result.trouble) return result;
  result.differences = compare(a, b);
  result.trouble = !result.differences.problems.empty();
  return result;
}

}  // namespace pak_tool
