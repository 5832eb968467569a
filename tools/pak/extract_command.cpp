// pak extract: writes entries out as files below a directory.
//
// Everything that can be checked without writing is checked first: the
// names asked for exist, every chosen entry's name is a safe relative path
// (entry_names.h) with a form on this system, and its data lies inside the
// archive. Any problem there ends the run before a file is written. Entries
// whose data then turns out not to inflate are reported and skipped; the
// others are still written, and so they are when the index has a fault that
// leaves it readable (bytes after its last entry, say). Every problem makes
// the exit code 1. The writing streams the entries on -j threads
// (extract_writing.h).
#include <new>
#include <set>

#include "tools/pak/archive_reader.h"
#include "tools/pak/commands.h"
#include "tools/pak/entry_names.h"
#include "tools/pak/extract_writing.h"
#include "tools/pak/host.h"

namespace pak_tool {

namespace {

using Planned = ExtractTarget;

std::string shown(const IndexEntry& entry) { return "\"" + pak_host::forTerminal(entry.name) + "\""; }

// The entries to write: those named, or all. Of several entries with one
// name the first in the index is taken, as the launcher would.
bool chooseEntries(const ExtractOptions& options, const std::vector<IndexEntry>& entries,
                   const Console& console, std::vector<const IndexEntry*>& chosen) {
  bool ok = true;
  std::set<std::string> seen;
  auto take = [&](const IndexEntry& e) {
    if (seen.insert(e.name).second) {
      chosen.push_back(&e);
    } else {
      console.err << "pak extract: entry " << e.number << " " << shown(e)
                  << " has the name of an earlier entry; left out\n";
    }
  };
  if (options.names.empty()) {
    for (const IndexEntry& e : entries) take(e);
    return true;
  }
  for (const std::string& name : options.names) {
    std::string stored;
    std::string why;
    if (!pak_host::storedFromArgument(name, stored, why)) {
      console.err << "pak extract: " << name << ": the name " << why << '\n';
      ok = false;
      continue;
    }
    const IndexEntry* found = nullptr;
    for (const IndexEntry& e : entries) {
      if (e.name == stored) {
        found = &e;
        break;
      }
    }
    if (found == nullptr) {
      console.err << "pak extract: " << name << ": no such entry\n";
      ok = false;
    } else if (seen.insert(found->name).second) {
      chosen.push_back(found);
    }
  }
  return ok;
}

// The host path of each chosen entry; false when any is refused.
bool planPaths(const std::vector<const IndexEntry*>& chosen, const ArchiveReader& reader,
               const Console& console, std::vector<Planned>& plan) {
  bool ok = true;
  for (const IndexEntry* e : chosen) {
    if (const std::optional<std::string> reason = unsafeNameReason(e->fields.name)) {
      console.err << "pak extract: entry " << e->number << " " << shown(*e) << " refused: " << *reason
                  << '\n';
      ok = false;
      continue;
    }
    Planned planned{e, {}};
    for (const std::string& component : nameComponents(e->name)) {
      std::string host;
      std::string why;
      if (!pak_host::hostFromStored(component, host, why)) {
        console.err << "pak extract: entry " << e->number << " " << shown(*e) << " refused: the name "
                    << why << '\n';
        ok = false;
        break;
      }
      planned.components.push_back(host);
    }
    for (const std::string& p : reader.dataProblems(*e)) {
      console.err << "pak extract: entry " << e->number << " " << shown(*e) << ": " << p << '\n';
      ok = false;
    }
    plan.push_back(std::move(planned));
  }
  return ok;
}

}  // namespace

int runExtract(const ExtractOptions& options, const Console& console) {
  ArchiveReader reader;
  std::vector<std::string> problems;
  const bool complete = reader.open(options.archive, problems);
  for (const std::string& p : problems) console.err << "pak extract: " << options.archive << ": " << p << '\n';
  if (!complete) return kExitFailure;

  std::vector<const IndexEntry*> chosen;
  std::vector<Planned> plan;
  const bool chosenOk = chooseEntries(options, reader.entries(), console, chosen);
  if (!chosenOk || !planPaths(chosen, reader, console, plan)) {
    console.err << "pak extract: nothing written\n";
    return kExitFailure;
  }

  std::string error;
  if (!pak_host::makeDirectories(options.directory, error)) {
    console.err << "pak extract: " << error << '\n';
    return kExitFailure;
  }
  // Problems of the index that left it readable were reported above; the
  // entries are still written, but the run has not gone cleanly.
  const bool written = writeTargets(options.archive, plan, options.directory, options.threads, console);
  return written && problems.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace pak_tool
