// The create operation without a console: packs the PATHs of `options`
// into OUT, reporting through `events` (operation_events.h):
//   - itemDone(stored name) for each file taken, as the walk meets it;
//   - Notes for what is left out, Warnings for links to nothing inside a
//     tree, a Problem for every input that cannot be packed (nothing is
//     then written), for an OUT that cannot be written and for a failed
//     write;
//   - the stages Packing, WritingIndex and WritingToDisk with the bytes
//     of the files as the total, and working() with each file's path.
// Cancelling stops between files of the walk and between blocks of the
// data; the temporary file is removed and an existing OUT stays as it was,
// as on every failure.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "tools/pak/commands.h"
#include "tools/pak/operation_events.h"

namespace pak_tool {

struct CreateResult {
  Outcome outcome = Outcome::Failed;
  std::string output;       // OUT, shown
  size_t entries = 0;       // when Done
  uint64_t archiveSize = 0;
  uint32_t version = 0;
};

// `in`: where "-T -" reads (the front end's standard input; null: an
// empty list).
CreateResult createArchive(const CreateOptions& options, OperationEvents& events, std::istream* in = nullptr);

// What the archive writer's error `what` (pak_writer::WriteError) says, as
// a Message to render in the user's language: its limits and failures by
// their keys, any other text (a host's reason) as it is.
Message writerErrorMessage(const std::string& what);

}  // namespace pak_tool
