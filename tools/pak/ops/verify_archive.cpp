// pak verify as an operation: checks an archive the way the launcher will
// read it.
//
// Problems (each a Problem event, and the check fails):
//   - the header: a file too short for it, an unknown version;
//   - the index: a stored index past the end of the file, an index size of
//     0 (the launcher refuses it), an index that does not inflate or not to
//     its stated size, entries that do not fit in it, bytes after the last
//     entry (and for version 0, entries past the end of the file);
//   - each entry: an empty name or one holding a NUL, data outside the file
//     or beyond 2 GiB, a compressed entry that does not inflate to exactly
//     its size.
// Warnings (Warning events; the check passes unless strict): entries that
// pak extract refuses (their names, or two of them landing on one file,
// extract_plan.h), and an entry that the launcher can never open by its own
// name, because an earlier entry's name begins with it without regard to
// case. The verdict is the result (verify_archive.h).
#include "tools/pak/ops/verify_archive.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "file/pak_name_match.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/entry_contents.h"
#include "tools/pak/ops/entry_workers.h"
#include "tools/pak/ops/extract_plan.h"

namespace pak_tool {

namespace {

// For each entry, the first earlier entry that the lookup takes instead of
// it when asked for its name, or -1. The entries that can match a request
// have names beginning with it once folded, so they lie together in the
// tool's order; only those are compared.
std::vector<int64_t> shadowingEntries(const std::vector<IndexEntry>& entries) {
  std::vector<std::pair<std::string, uint32_t>> byKey;
  for (const IndexEntry& e : entries) byKey.emplace_back(lookupKey(e.name), e.number);
  std::sort(byKey.begin(), byKey.end());
  std::vector<int64_t> shadow(entries.size(), -1);
  for (const IndexEntry& e : entries) {
    const std::string key = lookupKey(e.name);
    auto it = std::lower_bound(byKey.begin(), byKey.end(), std::make_pair(key, uint32_t{0}));
    for (; it != byKey.end() && it->first.compare(0, key.size(), key) == 0; ++it) {
      if (it->second >= e.number) continue;
      if (!archiveNameMatches(entries[it->second].name.c_str(), e.name.c_str())) continue;
      if (shadow[e.number] < 0 || it->second < shadow[e.number]) shadow[e.number] = it->second;
    }
  }
  return shadow;
}

// What pak extract would refuse, entry by entry and between entries.
std::vector<Message> extractWarnings(const std::vector<IndexEntry>& entries) {
  std::vector<Message> warnings;
  std::vector<PlannedFile> plan;
  for (const IndexEntry& entry : entries) {
    if (!ArchiveReader::nameProblemMessages(entry).empty()) continue;  // a problem already
    PlannedFile planned;
    Message why;
    if (planName(entry, planned, why)) {
      plan.push_back(std::move(planned));
    } else {
      warnings.push_back({"verify.extract_refuses_entry", {}, {why, entryShown(entry)}});
    }
  }
  for (const Message& clash : findClashes(entries, plan, ".")) {
    warnings.push_back({"verify.extract_refuses", {}, {clash}});
  }
  for (const Message& alias : shortNameAliases(entries)) warnings.push_back(alias);
  return warnings;
}

}  // namespace

VerifyResult verifyArchive(const std::string& archive, OperationEvents& events, bool strict, unsigned threads) {
  VerifyResult result;
  ArchiveReader reader;
  std::vector<Message> problems;
  auto report = [&](const Message& what) {
    events.report(Severity::Problem, what);
    ++result.problems;
  };

  const bool complete = reader.open(archive, problems);
  for (const Message& p : problems) report(p);
  if (!complete) return result;
  result.indexRead = true;
  result.version = reader.header().version;

  // Every entry's record, and a compressed entry's data inflated piece by
  // piece, on -j threads; the problems come out in index order.
  const std::vector<IndexEntry>& entries = reader.entries();
  result.entries = entries.size();
  uint64_t total = 0;
  for (const IndexEntry& entry : entries) total += entry.compressed() ? entry.fields.size : 0;
  const unsigned workers = threadsFor(threads);
  std::vector<std::unique_ptr<pak_host::InputFile>> files(workers);
  std::vector<std::vector<Message>> found(entries.size());
  std::atomic<uint64_t> done{0};
  // Set on the caller's thread when a cancel is asked for; the workers look
  // between pieces.
  std::atomic<bool> stop{false};
  events.stageStarted(Stage::Checking, total);
  auto work = [&](size_t index, unsigned worker) {
    if (stop) return;
    const IndexEntry& entry = entries[index];
    std::vector<Message>& out = found[index];
    for (const Message& p : ArchiveReader::nameProblemMessages(entry)) out.push_back(p);
    const std::vector<Message> dataProblems = reader.dataProblemMessages(entry);
    for (const Message& p : dataProblems) out.push_back(p);
    if (!dataProblems.empty() || !entry.compressed()) return;
    std::unique_ptr<pak_host::InputFile>& file = files[worker];
    if (!file) {
      file.reset(new pak_host::InputFile);
      std::string error;
      if (!file->open(archive, error)) {
        file.reset();
        out.push_back({"verify.data_unreadable", {error}});
        return;
      }
    }
    EntryContents contents(*file, entry);
    const unsigned char* data = nullptr;
    size_t size = 0;
    while (!stop && contents.next(data, size)) done += size;
    if (!stop && !contents.problem().empty()) out.push_back(contents.problem());
  };
  std::function<void()> tick = [&] {
    if (!stop && events.cancelRequested()) stop = true;
    events.progress(done, total);
  };
  auto reportEntry = [&](size_t index) {
    for (const Message& p : found[index]) report({"verify.entry_problem", {}, {entryShown(entries[index]), p}});
    events.working(pak_host::forTerminal(entries[index].name));
    tick();
  };
  runInOrder(entries.size(), workers, work, reportEntry, tick);
  events.progressEnded();
  if (stop) {
    result.outcome = Outcome::Cancelled;
    return result;
  }

  std::vector<Message> warnings = extractWarnings(entries);
  const std::vector<int64_t> shadow = shadowingEntries(entries);
  for (const IndexEntry& entry : entries) {
    if (shadow[entry.number] < 0 || entry.name.empty()) continue;
    warnings.push_back({"verify.shadowed",
                        {},
                        {entryShown(entry), entryShown(entries[static_cast<size_t>(shadow[entry.number])])}});
  }
  for (const Message& w : warnings) events.report(Severity::Warning, w);
  result.warnings = warnings.size();
  for (const IndexEntry& entry : entries) result.plainEntries += !entry.compressed() && entry.fields.size > 0;
  result.outcome = result.problems > 0 || (strict && result.warnings > 0) ? Outcome::Failed : Outcome::Done;
  return result;
}

}  // namespace pak_tool
