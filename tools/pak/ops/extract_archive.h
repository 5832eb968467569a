// The extract operation without a console: the chosen entries of an
// archive written as files below DIR, or (-O) their contents to a stream
// the front end gives. Reports through `events` (operation_events.h):
//   - a Problem for each fault of the index (the entries are still
//     written when it stays readable), each NAME that selects nothing and
//     each refused entry or pair (nothing is then written), each entry
//     whose data turns out bad or whose file cannot be written;
//   - Notes for what --exclude leaves out and --keep keeps;
//   - existingFiles() once, before anything is written, when targets
//     exist and --keep was not given (its answer may keep them or stop);
//   - itemDone(host path) for each file written, the stage Extracting
//     with the bytes of the entries to write.
// Cancelling stops while entries are written: the file being written is
// not left (each file is renamed into place only when whole), the files
// already written stay, and the outcome is Cancelled.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

// An entry a window chose from its listing: its number in the index and
// its stored name (code page 932 bytes) as listed. An archive changed
// since it was listed, where that number holds another name, has no such
// entry.
struct ListedEntry {
  uint32_t number = 0;
  std::string name;
};

// Which entries go where, as `pak extract` and a window's extracting take them.
struct ExtractOptions {
  std::string archive;
  std::string directory = ".";    // -C: where the entries go
  std::vector<std::string> names;  // empty: every entry
  // Instead of NAMEs (host text): the entries a window lists and a person
  // picked, each exactly that one entry. Empty: `names` choose.
  std::vector<ListedEntry> listed;
  std::vector<std::string> excludes;  // --exclude: shell patterns of names left out
  bool toStdout = false;          // -O: the contents to `out`, no files
  bool keep = false;              // --keep: existing files are left as they are
  unsigned threads = 0;           // -j: entries written at once; 0: one per core
};

struct ExtractResult {
  Outcome outcome = Outcome::Failed;
  size_t written = 0;  // files written
  size_t kept = 0;     // existing files left (--keep)
  size_t failed = 0;   // entries not written for a fault of their own
};

// `contentsOut`: where -O writes (options.toStdout), in binary mode;
// unused otherwise.
ExtractResult extractArchive(const ExtractOptions& options, OperationEvents& events, std::ostream* contentsOut);

}  // namespace pak_tool
