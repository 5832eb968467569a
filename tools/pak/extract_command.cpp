// pak: writes entries out as files below a directory, or their
// contents to standard output (-O).
//
// Every target is chosen and planned before anything is written
// (extract_plan.h): the names asked for exist, every chosen entry's name is
// a safe relative path with a form on this system, its data lies inside
// the archive, and no two entries land on one file. Any problem there ends
// the run before a file is written. Entries whose data then turns out not
// to inflate are reported and skipped; the others are still written, and so
// they are when the index has a fault that leaves it readable (bytes after
// its last entry, say). Every problem makes the exit code 1.
#include <new>

#include "tools/pak/archive_reader.h"
#include "tools/pak/commands.h"
#include "tools/pak/extract_plan.h"
#include "tools/pak/host.h"
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

std::string shown(const IndexEntry& entry) { return "\"" + pak_host::forTerminal(entry.name) + "\""; }

// The contents of an entry, or false with the problem reported.
bool readEntry(ArchiveReader& reader, const IndexEntry& entry, const Console& console, std::string& contents) {
  std::string problem;
  bool read = false;
  try {
    read = reader.readContents(entry, contents, problem);
  } catch (const std::bad_alloc&) {
    problem = "out of memory";
  }
  if (!read) {
    console.err << "pak: entry " << entry.number << " " << shown(entry) << ": " << problem
                << "; not written\n";
  }
  return read;
}

// -O: the contents one after the other.
int writeToStdout(ArchiveReader& reader, const std::vector<const IndexEntry*>& chosen, bool indexOk,
                  const Console& console) {
  bool ok = indexOk;
  for (const IndexEntry* e : chosen) {
    for (const std::string& p : reader.dataProblems(*e)) {
      console.err << "pak: entry " << e->number << " " << shown(*e) << ": " << p << '\n';
      ok = false;
    }
  }
  if (!ok) {
    console.err << "pak: nothing written\n";
    return kExitFailure;
  }
  pak_host::makeStdoutBinary();
  std::string contents;
  for (const IndexEntry* e : chosen) {
    if (!readEntry(reader, *e, console, contents)) return kExitFailure;
    console.out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }
  console.out.flush();
  return console.out ? kExitSuccess : kExitFailure;
}

}  // namespace

int runExtract(const ExtractOptions& options, const Console& console) {
  ArchiveReader reader;
  std::vector<std::string> problems;
  const bool complete = reader.open(options.archive, problems);
  for (const std::string& p : problems) {
    console.err << "pak: " << pak_host::hostForTerminal(options.archive) << ": " << p << '\n';
  }
  if (!complete) return kExitFailure;

  std::vector<const IndexEntry*> chosen;
  if (!chooseEntries(reader.entries(), options.names, options.excludes, console, chosen)) {
    console.err << "pak: nothing written\n";
    return kExitFailure;
  }
  if (options.toStdout) return writeToStdout(reader, chosen, problems.empty(), console);

  std::vector<PlannedFile> plan;
  if (!planTargets(reader.entries(), chosen, reader, options, console, plan)) {
    console.err << "pak: nothing written\n";
    return kExitFailure;
  }

  std::string error;
  if (!pak_host::makeDirectories(options.directory, error)) {
    console.err << "pak: " << error << '\n';
    return kExitFailure;
  }
  // Problems of the index that left it readable were reported above; the
  // entries are still written, but the run has not gone cleanly.
  bool ok = problems.empty();
  Progress progress(console.err, console.progress && !console.quiet(), "extracting", plan.size());
  for (const PlannedFile& planned : plan) {
    if (planned.keep) {
      if (console.verbose()) {
        console.err << "pak: entry " << planned.entry->number << " " << shown(*planned.entry)
                    << ": the file exists, kept\n";
      }
      progress.advance();
      continue;
    }
    std::string contents;
    pak_host::TempFile file;
    if (!readEntry(reader, *planned.entry, console, contents)) {
      ok = false;
    } else if (!file.createBelow(options.directory, planned.components, error)) {
      console.err << "pak: " << error << '\n';
      ok = false;
    } else {
      if (console.verbose()) {
        // As each file is begun, as tar -v does; flushed so that a reader
        // of the list sees it now.
        console.out << pak_host::hostForTerminal(file.path()) << '\n';
        console.out.flush();
      }
      if (!contents.empty() && fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
        console.err << "pak: " << pak_host::hostForTerminal(file.path()) << ": cannot be written\n";
        ok = false;
      } else if (!file.commit(error, !options.keep)) {
        console.err << "pak: " << error << '\n';
        ok = false;
      }
    }
    progress.advance();
  }
  return ok ? kExitSuccess : kExitFailure;
}

}  // namespace pak_tool
