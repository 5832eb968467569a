// pak: checks an archive the way the launcher will read it.
//
// Problems (each on its own line on stderr, and the exit code is 1):
//   - the header: a file too short for it, an unknown version;
//   - the index: a stored index past the end of the file, an index size of
//     0 (the launcher refuses it), an index that does not inflate or not to
//     its stated size, entries that do not fit in it, bytes after the last
//     entry (and for version 0, entries past the end of the file);
//   - each entry: an empty name or one holding a NUL, data outside the file
//     or beyond 2 GiB, a compressed entry that does not inflate to exactly
//     its size.
// Warnings (on stderr; the exit code stays 0 unless --strict): entries that
// pak extract refuses (their names, or two of them landing on one file,
// extract_plan.h), and an entry that the launcher can never open by its own
// name, because an earlier entry's name begins with it without regard to
// case. The verdict goes to stdout.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "file/pak_name_match.h"
#include "tools/pak/archive_reader.h"
#include "tools/pak/commands.h"
#include "tools/pak/entry_names.h"
#include "tools/pak/entry_contents.h"
#include "tools/pak/entry_workers.h"
#include "tools/pak/extract_plan.h"
#include "tools/pak/host.h"
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

std::string describe(const IndexEntry& entry) {
  return "entry " + std::to_string(entry.number) + " \"" + pak_host::forTerminal(entry.name) + "\"";
}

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
std::vector<std::string> extractWarnings(const std::vector<IndexEntry>& entries) {
  std::vector<std::string> warnings;
  std::vector<PlannedFile> plan;
  for (const IndexEntry& entry : entries) {
    if (!ArchiveReader::nameProblems(entry).empty()) continue;  // a problem already
    PlannedFile planned;
    std::string why;
    if (planName(entry, planned, why)) {
      plan.push_back(std::move(planned));
    } else {
      warnings.push_back(describe(entry) + ": pak extract refuses it: " + why);
    }
  }
  for (const Message& clash : findClashes(entries, plan, ".")) {
    warnings.push_back("pak extract refuses " + render(Language::English, clash));
  }
  return warnings;
}

// Entries stored plainly carry no check value in the format (a compressed
// entry's zlib stream ends with one, which the inflating above checks), so
// verify cannot see a changed byte in them: say how many there are and how
// to check them against the files they were made from.
std::string plainEntriesNote(const std::vector<IndexEntry>& entries, const std::string& shownArchive) {
  size_t plain = 0;
  for (const IndexEntry& entry : entries) plain += !entry.compressed() && entry.fields.size > 0;
  if (plain == 0) return "";
  return std::to_string(plain) + (plain == 1 ? " entry is" : " entries are") +
         " stored plainly: the format keeps no check value for " + (plain == 1 ? "it" : "them") +
         ", so a changed byte there goes unnoticed; compare with the data it was made from: pak diff DATA " +
         shownArchive;
}

}  // namespace

int runVerify(const std::string& archive, const Console& console, bool strict, unsigned threads) {
  const std::string shownArchive = pak_host::hostForTerminal(archive);
  ArchiveReader reader;
  std::vector<std::string> problems;
  size_t count = 0;
  auto report = [&](const std::string& what) {
    console.err << "pak: " << shownArchive << ": " << what << '\n';
    ++count;
  };
  auto verdict = [&](const std::string& what) {
    if (!console.quiet()) console.out << shownArchive << ": " << what << '\n';
  };
  auto plural = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };

  const bool complete = reader.open(archive, problems);
  for (const std::string& p : problems) report(p);
  if (!complete) {
    verdict(plural(count, "problem", "problems"));
    return kExitFailure;
  }

  // Every entry's record, and a compressed entry's data inflated piece by
  // piece, on -j threads; the problems come out in index order.
  const std::vector<IndexEntry>& entries = reader.entries();
  uint64_t total = 0;
  for (const IndexEntry& entry : entries) total += entry.compressed() ? entry.fields.size : 0;
  const unsigned workers = threadsFor(threads);
  std::vector<std::unique_ptr<pak_host::InputFile>> files(workers);
  std::vector<std::vector<std::string>> found(entries.size());
  std::atomic<uint64_t> done{0};
  uint64_t shown = 0;
  Progress progress(console.err, console.progress && !console.quiet(), "checking", total);
  auto work = [&](size_t index, unsigned worker) {
    const IndexEntry& entry = entries[index];
    std::vector<std::string>& out = found[index];
    out = ArchiveReader::nameProblems(entry);
    const std::vector<std::string> dataProblems = reader.dataProblems(entry);
    out.insert(out.end(), dataProblems.begin(), dataProblems.end());
    if (!dataProblems.empty() || !entry.compressed()) return;
    std::unique_ptr<pak_host::InputFile>& file = files[worker];
    if (!file) {
      file.reset(new pak_host::InputFile);
      std::string error;
      if (!file->open(archive, error)) {
        file.reset();
        out.push_back("the data cannot be read: " + error);
        return;
      }
    }
    EntryContents contents(*file, entry);
    const unsigned char* data = nullptr;
    size_t size = 0;
    while (contents.next(data, size)) done += size;
    if (!contents.problem().empty()) out.push_back(contents.problem());
  };
  auto reportEntry = [&](size_t index) {
    for (const std::string& p : found[index]) report(describe(entries[index]) + ": " + p);
    progress.setCurrent(pak_host::forTerminal(entries[index].name));
  };
  std::function<void()> tick;
  if (console.progress && !console.quiet()) {
    tick = [&] {
      const uint64_t now = done;
      progress.advance(now - shown);
      shown = now;
    };
  }
  runInOrder(entries.size(), workers, work, reportEntry, tick);

  std::vector<std::string> warnings = extractWarnings(entries);
  const std::vector<int64_t> shadow = shadowingEntries(entries);
  for (const IndexEntry& entry : entries) {
    if (shadow[entry.number] < 0 || entry.name.empty()) continue;
    warnings.push_back(describe(entry) + " can never be opened by its name: the launcher takes " +
                       describe(entries[static_cast<size_t>(shadow[entry.number])]) + " first");
  }
  if (!console.quiet() || strict) {
    for (const std::string& w : warnings) console.err << "pak: " << shownArchive << ": warning: " << w << '\n';
  }

  std::string summary = count > 0 ? plural(count, "problem", "problems")
                                  : "ok, version " + std::to_string(reader.header().version) + ", " +
                                        plural(entries.size(), "entry", "entries");
  if (!warnings.empty()) summary += ", " + plural(warnings.size(), "warning", "warnings");
  if (count == 0 && strict && !warnings.empty()) summary = plural(warnings.size(), "warning", "warnings") + " (--strict)";
  verdict(summary);
  if (count == 0 && !console.quiet()) {
    const std::string plain = plainEntriesNote(entries, shownArchive);
    if (!plain.empty()) console.out << shownArchive << ": " << plain << '\n';
  }
  return count > 0 || (strict && !warnings.empty()) ? kExitFailure : kExitSuccess;
}

}  // namespace pak_tool
