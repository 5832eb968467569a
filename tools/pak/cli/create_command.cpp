// pak create on the command line: the operation (create_archive.h) with
// its events rendered on the console, and the summary of the archive.
//
// The run has two stages. Collecting (create_inputs.h) walks the PATHs,
// turns every file's path into its stored name, checks the names and that
// every file is there and small enough; any problem ends the run
// there, before anything is written, and so does an OUT that cannot be
// written (a directory, a missing folder) or entries that would pass the
// format's 2 GiB (a file that cannot be opened ends it when it is read,
// with nothing written either). Writing streams the files in the tool's order
// (entry_names.h) through the format's writer (file/pak_writer.h), on -j
// threads, into one temporary file beside OUT, renamed over OUT once it is
// complete: the disk needs no more room than the finished archive. The
// temporary file goes on every way out, a failure thrown from anywhere
// inside included, and every failure ends with a "pak:" message and exit
// code 1.
#include <iostream>

#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/ops/create_archive.h"

namespace pak_tool {

int runCreate(const CreateOptions& options, const Console& console) {
  ConsoleEvents events(console);
  const CreateResult result = createArchive(options, events, console.in != nullptr ? console.in : &std::cin);
  switch (result.outcome) {
    case Outcome::Done:
      break;
    case Outcome::Usage:
      return kExitUsage;
    case Outcome::Failed:
      return kExitFailure;
    case Outcome::Cancelled:
      sayError(console, {"create.cancelled", {}});
      return kExitFailure;
  }
  if (console.quiet()) return kExitSuccess;
  console.out << textFor(console, result.entries == 1 ? "create.summary_one" : "create.summary",
                         {result.output, std::to_string(result.entries), std::to_string(result.archiveSize),
                          std::to_string(result.version)})
              << '\n';
  return kExitSuccess;
}

}  // namespace pak_tool
