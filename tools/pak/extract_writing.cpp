/*
 * Streams entry contents out of an archive, either into files or into one stream. For files,
 * worker calls do the reading and writing and leave what happened in an Outcome per plan index,
 * which a separate report step turns into console lines and the final result. Workers share just
 * the atomic byte count, as each has its own archive handle, so no lock is taken here. The
 * single-stream path runs on one handle, without workers.
 */
#include "tools/pak/extract_writing.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "tools/pak/entry_contents.h"
#include "tools/pak/entry_workers.h"
#include "tools/pak/host.h"
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

std::string shown(const IndexEntry& entry) { return "\"" + pak_host::forTerminal(entry.name) + "\""; }

// Filled in by the work step and read by the report step. Both texts stay empty for an entry that
// was kept or written.
struct Outcome {
  std::string problem;  // the entry's data is at fault: not written
  std::string error;    // the file could not be written
  std::string path;     // the file written (for -v)
};

}  // namespace

bool writePlannedFiles(const std::string& archive, const std::vector<PlannedFile>& plan,
                       const ExtractOptions& options, const Console& console) {
  const unsigned threads = threadsFor(options.threads);
  uint64_t total = 0;
  // Kept entries add 0, since their work returns before counting bytes: sizes 100, 50 (kept) and
  // 30 give 130.
  for (const PlannedFile& p : plan) total += p.keep ? 0 : p.entry->fields.size;
  std::vector<std::unique_ptr<pak_host::InputFile>> files(threads);
  std::vector<Outcome> outcomes(plan.size());
  std::atomic<uint64_t> done{0};
  uint64_t shownDone = 0;
  bool ok = true;
  Progress progress(console.err, console.progress && !console.quiet(), "extracting", total);

  auto work = [&](size_t index, unsigned worker) {
    const PlannedFile& planned = plan[index];
    if (planned.keep) return;
    Outcome& outcome = outcomes[index];
    std::unique_ptr<pak_host::InputFile>& file = files[worker];
    // Opened at the worker's first entry to write, then reused. After a failed open the slot is
    // null again, so its next entry retries and reports its own error.
    if (!file) {
      file.reset(new pak_host::InputFile);
      if (!file->open(archive, outcome.error)) {
        file.reset();
        return;
      }
    }
    pak_host::TempFile out;
    if (!out.createBelow(options.directory, planned.components, outcome.error)) return;
    outcome.path = out.path();
    EntryContents contents(*file, *planned.entry);
    const unsigned char* data = nullptr;
    size_t size = 0;
    while (contents.next(data, size)) {
      if (!pak_host::writeAll(out.stream(), data, size)) {
        outcome.error = pak_host::hostForTerminal(out.path()) + ": cannot be written";
        return;  // the temporary file goes with `out`
      }
      done += size;
    }
    // The loop ends the same way at the end of the data and at bad data, so this test must come
    // before the commit, or a partial file would be renamed into place.
    if (!contents.problem().empty()) {
      outcome.problem = contents.problem();
      return;
    }
    out.commit(outcome.error, !options.keep);
  };
  auto report = [&](size_t index) {
    const PlannedFile& planned = plan[index];
    const IndexEntry& entry = *planned.entry;
    const Outcome& outcome = outcomes[index];
    if (planned.keep) {
      if (console.verbose()) {
        console.err << "pak: entry " << entry.number << " " << shown(entry) << ": the file exists, kept\n";
      }
    } else if (!outcome.problem.empty()) {
      console.err << "pak: entry " << entry.number << " " << shown(entry) << ": " << outcome.problem
                  << "; not written\n";
      ok = false;
    } else if (!outcome.error.empty()) {
      console.err << "pak: " << outcome.error << '\n';
      ok = false;
    } else if (console.verbose()) {
      // Flushed so that a reader of the list sees it now.
      console.out << pak_host::hostForTerminal(outcome.path) << '\n';
      console.out.flush();
    }
    progress.setCurrent(pak_host::forTerminal(entry.name));
  };
  std::function<void()> tick;
  if (console.progress && !console.quiet()) {
    tick = [&] {
      // Read once, because workers may add to the count meanwhile: with 100 shown and 160 read,
      // the bar advances 60 and later bytes wait for the next tick.
      const uint64_t now = done;
      progress.advance(now - shownDone);
      shownDone = now;
    };
  }
  runInOrder(plan.size(), threads, work, report, tick);
  return ok;
}

bool writeContentsTo(const std::string& archive, const std::vector<const IndexEntry*>& chosen,
                     std::ostream& out, const Console& console) {
  pak_host::InputFile file;
  std::string error;
  if (!file.open(archive, error)) {
    console.err << "pak: " << error << '\n';
    return false;
  }
  for (const IndexEntry* entry : chosen) {
    EntryContents contents(file, *entry);
    const unsigned char* data = nullptr;
    size_t size = 0;
    while (contents.next(data, size)) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!contents.problem().empty()) {
      out.flush();
      console.err << "pak: entry " << entry->number << " " << shown(*entry) << ": " << contents.problem()
                  << "; the output holds a part of it\n";
      return false;
    }
  }
  out.flush();
  // A failed write leaves the stream in a failed state, so one test covers the writes of all
  // entries.
  return static_cast<bool>(out);
}

}  // namespace pak_tool
