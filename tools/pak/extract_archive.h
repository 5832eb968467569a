// The extract operation without a console: the chosen entries of an
// archive written as files below DIR, or (-O) their contents to a stream
// the front end gives. Reports through `events` (operation_events.h):
//   - a Problem for each fault of the index (the entries are still
//     written when it stays readable), each NAME that selects nothing and
//     each refused entry or pair (nothing is then written), each entry
//     whose data turns out bad or whose file cannot be written;
//   - Notes for what --exclude leaves out and --keep keeps;
//   - itemDone(host path) for each file written, the stage Extracting
//     with the bytes of the entries to write.
// Cancelling stops while entries are written: the file being written is
// not left (each file is renamed into place only when whole), the files
// already written stay, and the outcome is Cancelled.
#pragma once

#include <ostream>

#include "tools/pak/commands.h"
#include "tools/pak/operation_events.h"

namespace pak_tool {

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
