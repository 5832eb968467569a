#include "tools/pak/ops/extract_writing.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "tools/pak/host/host.h"
#include "tools/pak/ops/entry_contents.h"
#include "tools/pak/ops/entry_workers.h"

namespace pak_tool {

namespace {

struct EntryOutcome {
  Message problem;      // the entry's data is at fault: not written
  std::string error;    // the file could not be written
  std::string path;     // the file written (for -v)
  bool writeFailed = false;  // a write to `path` failed
  bool written = false;
};

// The files this run has made (their identities, from the moment each is
// made): an entry whose final name reaches one of them is another name for
// it, which the file system knows and the plan, comparing text, could not
// (an 8.3 short name of a long one, a case or a form it takes for one).
class FilesOfThisRun {
 public:
  void add(const std::string& identity) {
    const std::lock_guard<std::mutex> lock(mutex_);
    identities_.insert(identity);
  }
  static bool has(const void* self, const std::string& identity) {
    const auto* files = static_cast<const FilesOfThisRun*>(self);
    const std::lock_guard<std::mutex> lock(files->mutex_);
    return files->identities_.count(identity) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> identities_;
};

}  // namespace

std::vector<PlannedRun> plannedRuns(const std::vector<PlannedFile>& plan) {
  std::vector<PlannedRun> runs;
  const std::vector<std::string>* folderOfRun = nullptr;
  uint64_t bytes = 0;
  const auto sameFolder = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return !a.empty() && a.size() == b.size() && std::equal(a.begin(), a.end() - 1, b.begin());
  };
  for (size_t i = 0; i < plan.size(); ++i) {
    const std::vector<std::string>& components = plan[i].components;
    const bool full = !runs.empty() && (runs.back().end - runs.back().first >= kRunFiles || bytes >= kRunBytes);
    if (runs.empty() || full || !sameFolder(*folderOfRun, components)) {
      runs.push_back({i, i});
      folderOfRun = &components;
      bytes = 0;
    }
    runs.back().end = i + 1;
    bytes += plan[i].keep ? 0 : plan[i].entry->fields.size;
  }
  return runs;
}

WrittenFiles writePlannedFiles(const std::string& archive, const std::vector<PlannedFile>& plan,
                               const ExtractOptions& options, OperationEvents& events) {
  const unsigned threads = threadsFor(options.threads);
  uint64_t total = 0;
  for (const PlannedFile& p : plan) total += p.keep ? 0 : p.entry->fields.size;
  const std::vector<PlannedRun> runs = plannedRuns(plan);
  std::vector<std::unique_ptr<pak_host::InputFile>> files(threads);
  // Each worker's folders, kept from one of its files to the next; let go
  // after each run of files.
  std::vector<std::unique_ptr<pak_host::HeldFolders>> folders(threads);
  std::vector<EntryOutcome> outcomes(plan.size());
  std::atomic<uint64_t> done{0};
  // Set on the caller's thread when a cancel is asked for; the workers look
  // between pieces.
  std::atomic<bool> stop{false};
  WrittenFiles result;
  FilesOfThisRun made;
  events.stageStarted(Stage::Extracting, total);

  std::function<void()> tick;
  // One planned file, on worker `worker`.
  auto writeOne = [&](size_t index, unsigned worker) {
    const PlannedFile& planned = plan[index];
    if (planned.keep || stop) return;
    EntryOutcome& outcome = outcomes[index];
    std::unique_ptr<pak_host::InputFile>& file = files[worker];
    if (!file) {
      file.reset(new pak_host::InputFile);
      if (!file->open(archive, outcome.error)) {
        file.reset();
        return;
      }
    }
    pak_host::TempFile out;
    if (!folders[worker]) folders[worker].reset(new pak_host::HeldFolders);
    if (!out.createBelow(options.directory, planned.components, outcome.error, folders[worker].get(),
                         planned.exists)) {
      return;
    }
    outcome.path = out.path();
    if (const std::optional<std::string> identity = out.identity()) made.add(*identity);
    out.checkWrittenBy(&FilesOfThisRun::has, &made);
    EntryContents contents(*file, *planned.entry);
    const unsigned char* data = nullptr;
    size_t size = 0;
    while (contents.next(data, size)) {
      if (stop) return;  // the temporary file goes with `out`
      if (!pak_host::writeAll(out.stream(), data, size)) {
        outcome.writeFailed = true;
        return;  // the temporary file goes with `out`
      }
      done += size;
    }
    if (!contents.problem().empty()) {
      outcome.problem = contents.problem();
      return;
    }
    if (stop) return;
    if (out.commit(outcome.error, !options.keep)) outcome.written = true;
  };
  auto reportOne = [&](size_t index) {
    const PlannedFile& planned = plan[index];
    const IndexEntry& entry = *planned.entry;
    const EntryOutcome& outcome = outcomes[index];
    if (planned.keep) {
      ++result.kept;
      events.report(Severity::Note, {"extract.note.kept", {}, {entryShown(entry)}});
    } else if (!outcome.problem.empty()) {
      ++result.failed;
      events.report(Severity::Problem, {"extract.entry_bad", {}, {outcome.problem, entryShown(entry)}});
    } else if (outcome.writeFailed) {
      ++result.failed;
      events.report(Severity::Problem, {"extract.cannot_write", {pak_host::hostForTerminal(outcome.path)}});
    } else if (!outcome.error.empty()) {
      ++result.failed;
      events.report(Severity::Problem, {"common.detail", {outcome.error}});
    } else if (outcome.written) {
      ++result.written;
      events.itemDone(pak_host::hostForTerminal(outcome.path));
    }
    events.working(pak_host::forTerminal(entry.name));
  };
  // A run's files one after the other on one worker, and told in order.
  auto work = [&](size_t run, unsigned worker) {
    for (size_t i = runs[run].first; i < runs[run].end && !stop; ++i) writeOne(i, worker);
    if (folders[worker]) folders[worker]->release();
  };
  auto report = [&](size_t run) {
    for (size_t i = runs[run].first; i < runs[run].end; ++i) reportOne(i);
    tick();
  };
  tick = [&] {
    if (!stop && events.cancelRequested()) stop = true;
    events.progress(done, total);
  };
  runInOrder(runs.size(), threads, work, report, tick);
  events.progressEnded();
  result.cancelled = stop;
  return result;
}

bool writeContentsTo(const std::string& archive, const std::vector<const IndexEntry*>& chosen,
                     std::ostream& out, OperationEvents& events) {
  pak_host::InputFile file;
  std::string error;
  if (!file.open(archive, error)) {
    events.report(Severity::Problem, {"common.detail", {error}});
    return false;
  }
  for (const IndexEntry* entry : chosen) {
    EntryContents contents(file, *entry);
    const unsigned char* data = nullptr;
    size_t size = 0;
    while (contents.next(data, size)) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!contents.problem().empty()) {
      out.flush();
      events.report(Severity::Problem, {"extract.output_part", {}, {contents.problem(), entryShown(*entry)}});
      return false;
    }
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace pak_tool
