/*
 * Works out what the launcher would serve for the names in an opened game folder and turns the
 * differences into problem messages. examineFolder gets one answer per distinguishable name, sorts
 * the answers, then holds the entries against them; an entry that is not its own answer becomes a
 * row with a reason. The rows point into the sorted names and the folder, so both must outlive
 * them. checkFolder opens the folder, runs this, adds the stray copies', product's and engine's
 * problems and sets the outcome.
 */
#include "tools/pak/ops/check_folder.h"

#include <algorithm>
#include <map>

#include "file/pak_lookup.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/engine_check.h"
#include "tools/pak/ops/stray_copies.h"

namespace pak_tool {

Message describeEntry(const GameFolder& folder, size_t archive, const IndexEntry& entry) {
  const std::string file = shownHostName(folder.archives()[archive]->hostFileName());
  if (entry.number == kNoNumber) return {"check.entry_damaged_index", {file, shownName(entry.name)}};
  return {"check.entry", {file, std::to_string(entry.number), shownName(entry.name)}};
}

// The name goes in as a C string, so one holding a NUL byte is cut there and later counts as
// another request. A null text becomes an empty string, since std::string must not be built from
// null.
std::string launcherRequest(const std::string& name) {
  const OCString request = archiveRequest(name.c_str());
  return request.text() != nullptr ? request.text() : "";
}

namespace {

// Meant for entries that servesItself has turned down. The test for another request comes first,
// because the answer then belongs to a different text.
Reason reasonFor(const IndexEntry& entry, size_t archive, const Served& answer) {
  if (launcherRequest(entry.name) != entry.name) return Reason::OtherRequest;
  switch (answer.kind) {
    case Served::Kind::LooseFile: return Reason::LooseFile;
    case Served::Kind::LooseFolder: return Reason::LooseFolder;
    case Served::Kind::LookupFails: return Reason::LookupFails;
    case Served::Kind::Nothing: return Reason::NotReached;
    case Served::Kind::Entry: break;
  }
  // From here on the answer is an entry. The names are compared before the archives: a.ini
  // answered by a.ini.bak is LongerName even when a.ini.bak lies in an earlier archive.
  if (!sameForLookup(answer.entry.name, entry.name)) return Reason::LongerName;
  if (answer.archive < archive) return Reason::EarlierArchive;
  if (answer.archive == archive) return Reason::EarlierEntry;
  return Reason::NotReached;
}

bool servesItself(const Served& answer, size_t archive, const IndexEntry& entry) {
  return answer.kind == Served::Kind::Entry && answer.archive == archive && answer.entry.number == entry.number;
}

}  // namespace

Findings examineFolder(const GameFolder& folder) { return examineFolder(folder, nullptr); }

Findings examineFolder(const GameFolder& folder, OperationEvents* events) {
  Findings found;
  const auto& archives = folder.archives();

  // Every name the game could ask for by its stored name: the loose files'
  // and the entries'. Names the lookup cannot tell apart get one answer.
  std::map<std::string, size_t> byKey;
  std::vector<ServedName> names;
  // The progress counts the names asked, the loose files' and the
  // entries', once when asked and once when their entries are judged.
  uint64_t total = folder.looseFiles().size();
  for (const auto& archive : archives) total += 2 * archive->entries().size();
  uint64_t done = 0;
  // Some thousand progress events in all, whatever the folder's size.
  const uint64_t every = std::max<uint64_t>(1, total / 1000);
  // Cancelling is tested at each name, but progress goes out only at multiples of the interval: a
  // total of 4003 gives 4003 / 1000 = 4, so 4, 8 and on to 4000. The lower bound of 1 keeps small
  // folders from a modulo by zero.
  const auto step = [&] {
    if (events == nullptr) return;
    stopIfCancelled(*events);
    if (++done % every == 0) events->progress(done, total);
  };
  if (events != nullptr) events->stageStarted(Stage::Checking, total);
  const auto ask = [&](const std::string& name) {
    step();
    // A new key gets the place its answer is about to take; a known key keeps its old one. The
    // first spelling asked stands for the group, so a loose file's wins over an entry's.
    const auto [it, added] = byKey.emplace(lookupKey(name), names.size());
    if (added) names.push_back({name, folder.serve(name)});
    return it->second;
  };
  for (const LooseFile& loose : folder.looseFiles()) ask(loose.name);
  std::vector<std::vector<size_t>> entryAnswers(archives.size());
  for (size_t a = 0; a < archives.size(); ++a) {
    for (const IndexEntry& entry : archives[a]->entries()) entryAnswers[a].push_back(ask(entry.name));
  }
  // Sorted once all are asked, so that the answers' places are known.
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t x, size_t y) { return lookupOrderLess(names[x].name, names[y].name); });
  // The inverse of order: first-asked place to sorted place. For c, a, b, order is 1, 2, 0 and
  // place becomes 2, 0, 1. The loop moves the answers out, so later code must read found.names.
  std::vector<size_t> place(names.size());
  for (size_t i = 0; i < order.size(); ++i) {
    place[order[i]] = i;
    found.names.push_back(std::move(names[order[i]]));
  }

  for (size_t a = 0; a < archives.size(); ++a) {
    const FolderArchive& archive = *archives[a];
    for (const Message& p : archive.problemMessages()) {
      found.problems.push_back({"check.archive_problem", {shownHostName(archive.hostFileName())}, {p}});
    }
    if (events != nullptr) events->working(shownHostName(archive.hostFileName()));
    for (const IndexEntry& entry : archive.entries()) {
      step();
      for (const Message& p : ArchiveReader::nameProblemMessages(entry)) {
        found.problems.push_back({"check.entry_problem", {}, {p, describeEntry(folder, a, entry)}});
      }
      for (const Message& p : archive.reader().dataProblemMessages(entry)) {
        found.problems.push_back({"check.entry_problem", {}, {p, describeEntry(folder, a, entry)}});
      }
      // entryAnswers was filled in the order of entries() and is read by entry.number, so this
      // relies on the numbers following that order.
      const ServedName& answer = found.names[place[entryAnswers[a][entry.number]]];
      if (servesItself(answer.answer, a, entry)) continue;
      // found.names has its full size by now, so the pointer to the answer stays good, also when
      // Findings is moved. A copy would still point into the original's names.
      found.unserved.push_back({a, &entry, reasonFor(entry, a, answer.answer), &answer});
    }
  }
  for (const Message& unusable : folder.unusableArchiveMessages()) found.problems.push_back(unusable);
  for (const auto& [first, second] : folder.unorderedArchives()) {
    found.problems.push_back({"check.unordered",
                              {shownHostName(archives[first]->hostFileName()),
                               shownHostName(archives[second]->hostFileName())}});
  }
  // Closes the count when the total is no multiple of the interval, as with 4003, where the last
  // step told was 4000.
  if (events != nullptr) events->progress(total, total);
  for (const ServedName& name : found.names) {
    if (name.answer.kind == Served::Kind::LookupFails) {
      // Without a valid archive index there is no file to name, so the other message carries only
      // the request and the failure.
      if (name.answer.archive < archives.size()) {
        found.problems.push_back(
            {"check.lookup_fails",
             {shownName(name.name), shownHostName(archives[name.answer.archive]->hostFileName())},
             {name.answer.failure}});
      } else {
        found.problems.push_back({"check.lookup_fails_in_an_archive", {shownName(name.name)}, {name.answer.failure}});
      }
    } else if (name.answer.kind == Served::Kind::LooseFolder) {
      found.problems.push_back({"check.loose_folder", {shownName(name.name)}});
    }
  }
  for (const Unserved& u : found.unserved) {
    if (u.reason == Reason::OtherRequest) {
      found.problems.push_back(
          {"check.other_request", {shownName(launcherRequest(u.entry->name))}, {describeEntry(folder, u.archive, *u.entry)}});
      continue;
    }
    // Overrides are no fault, and loose folders and failing lookups were reported once per name
    // above. For the two reasons let through the answer is an entry, so it can be described.
    if (u.reason != Reason::EarlierEntry && u.reason != Reason::LongerName) continue;
    found.problems.push_back({"check.never_served",
                              {},
                              {describeEntry(folder, u.archive, *u.entry),
                               describeEntry(folder, u.instead->answer.archive, u.instead->answer.entry)}});
  }
  return found;
}

bool checkFolder(const CheckOptions& options, CheckResult& result, OperationEvents& events) {
  Message error;
  if (!result.folder.open(options.folder, error)) {
    events.report(Severity::Problem, {"common.detail", {}, {error}});
    return false;
  }
  try {
    result.found = examineFolder(result.folder, &events);
    // examineFolder last looks for a cancel request at its final entry; one made after that is
    // caught here.
    stopIfCancelled(events);
    for (Message& problem : strayCopyMessages(result.folder)) result.found.problems.push_back(std::move(problem));
    stopIfCancelled(events);
    result.product = judgeProduct(result.folder, options.product);
    if (!result.product.problemMessage.key.empty()) result.found.problems.push_back(result.product.problemMessage);
    stopIfCancelled(events);
    // Has to follow judgeProduct, which supplies the launcher path.
    for (Message& problem : engineProblems(result.folder, result.product.launcherPath)) {
      result.found.problems.push_back(std::move(problem));
    }
    stopIfCancelled(events);
  } catch (const Cancelled&) {
    // Nothing of a check cut short is a finding.
    events.progressEnded();
    result.found = Findings();
    result.product = ProductVerdict();
    result.outcome = Outcome::Cancelled;
    return false;
  }
  events.progressEnded();
  result.noteMessages = result.folder.noteMessages();
  if (!result.product.noteMessage.key.empty()) result.noteMessages.push_back(result.product.noteMessage);
  // The return value says that the check ran to its end, the outcome whether it found problems: a
  // faulty folder gives true and Failed. Notes do not count.
  result.outcome = result.found.problems.empty() ? Outcome::Done : Outcome::Failed;
  return true;
}

}  // namespace pak_tool
