// Every target is chosen and planned before anything is written
// (extract_plan.h): the names asked for exist, every chosen entry's name is
// a safe relative path with a form on this system, its data lies inside
// the archive, and no two entries land on one file. Any problem there ends
// the run before a file is written. Entries whose data then turns out not
// to inflate are reported and skipped; the others are still written, and so
// they are when the index has a fault that leaves it readable (bytes after
// its last entry, say). Every problem makes the run fail. The entries are
// streamed, several at a time (extract_writing.h).
#include "tools/pak/ops/extract_archive.h"

#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/extract_plan.h"
#include "tools/pak/ops/extract_writing.h"

namespace pak_tool {

namespace {

// -O: the contents one after the other.
bool writeToStream(const ArchiveReader& reader, const std::vector<const IndexEntry*>& chosen, bool indexOk,
                   std::ostream& out, OperationEvents& events) {
  bool ok = indexOk;
  for (const IndexEntry* e : chosen) {
    for (const Message& p : reader.dataProblemMessages(*e)) {
      events.report(Severity::Problem, {"extract.data_problem", {}, {p, entryShown(*e)}});
      ok = false;
    }
  }
  if (!ok) {
    events.report(Severity::Problem, {"common.nothing_written"});
    return false;
  }
  return writeContentsTo(reader.path(), chosen, out, events);
}

// A window's choice: each listed entry by its number, if the index still
// holds that name there.
bool chooseListed(const std::vector<IndexEntry>& entries, const std::vector<ListedEntry>& listed,
                  OperationEvents& events, std::vector<const IndexEntry*>& chosen) {
  bool ok = true;
  std::vector<bool> taken(entries.size(), false);
  for (const ListedEntry& l : listed) {
    if (l.number >= entries.size() || entries[l.number].name != l.name) {
      events.report(Severity::Problem, {"extract.no_such_entry", {pak_host::forTerminal(l.name)}});
      ok = false;
    } else {
      taken[l.number] = true;
    }
  }
  for (const IndexEntry& e : entries) {
    if (taken[e.number]) chosen.push_back(&e);
  }
  return ok;
}

}  // namespace

ExtractResult extractArchive(const ExtractOptions& options, OperationEvents& events, std::ostream* contentsOut) {
  ExtractResult result;
  ArchiveReader reader;
  std::vector<Message> problems;
  const bool complete = reader.open(options.archive, problems);
  for (const Message& p : problems) {
    events.report(Severity::Problem, {"list.problem", {pak_host::hostForTerminal(options.archive)}, {p}});
  }
  if (!complete) return result;

  std::vector<const IndexEntry*> chosen;
  const bool choseAll = options.listed.empty()
                            ? chooseEntries(reader.entries(), options.names, options.excludes, events, chosen)
                            : chooseListed(reader.entries(), options.listed, events, chosen);
  if (!choseAll) {
    events.report(Severity::Problem, {"common.nothing_written"});
    return result;
  }
  if (options.toStdout) {
    if (contentsOut == nullptr) return result;
    if (writeToStream(reader, chosen, problems.empty(), *contentsOut, events)) result.outcome = Outcome::Done;
    return result;
  }

  std::vector<PlannedFile> plan;
  if (!planTargets(reader.entries(), chosen, reader, options, events, plan)) {
    // Stopped when asked about the files that exist: nothing was refused.
    if (events.cancelRequested()) {
      result.outcome = Outcome::Cancelled;
      return result;
    }
    events.report(Severity::Problem, {"common.nothing_written"});
    return result;
  }

  pak_tool::Message error;
  if (!pak_host::makeDirectories(options.directory, error)) {
    events.report(Severity::Problem, error);
    return result;
  }
  const WrittenFiles written = writePlannedFiles(options.archive, plan, options, events);
  result.written = written.written;
  result.kept = written.kept;
  result.failed = written.failed;
  // Problems of the index that left it readable were reported above; the
  // entries are still written, but the run has not gone cleanly.
  if (written.cancelled) {
    result.outcome = Outcome::Cancelled;
  } else if (written.failed == 0 && problems.empty()) {
    result.outcome = Outcome::Done;
  }
  return result;
}

}  // namespace pak_tool
