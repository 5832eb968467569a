// pak extract on the command line: the operation (extract_archive.h) with
// its events rendered on the console, -O's contents to standard output.
#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/console_events.h"
#include "tools/pak/cli/console_messages.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/extract_archive.h"

namespace pak_tool {

int runExtract(const ExtractOptions& options, const Console& console) {
  ConsoleEvents events(console);
  if (options.toStdout) pak_host::makeStdoutBinary();
  const ExtractResult result = extractArchive(options, events, &console.out);
  if (result.outcome == Outcome::Cancelled) sayError(console, {"extract.cancelled"});
  return result.outcome == Outcome::Done ? kExitSuccess : kExitFailure;
}

}  // namespace pak_tool
