// pak patch as an operation: plans the patch archive for a game folder
// already shipped (patch_plan.h) and says what it would hold, as data; the
// writing is pak create's (create_archive.h) on `write`. The new data is
// taken as pak create takes its PATHs (create_inputs.h).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "tools/pak/ops/create_archive.h"
#include "tools/pak/ops/operation_events.h"
#include "tools/pak/ops/patch_plan.h"

namespace pak_tool {

// What `pak patch` takes: the new data, the game folder it is compared
// with, and whether it only says what it would do.
struct PatchOptions {
  CreateOptions create;  // OUT, the new data (-C, PATHs, ...) and how to write
  std::string gameFolder;  // --changed-from
  std::string compression = "auto";  // --compress, into create.compression
  bool dryRun = false;
};

struct PatchResult {
  Outcome outcome = Outcome::Failed;  // Done: planned; Failed: refused (reported); Usage
  PatchPlan plan;
  size_t counts[3] = {0, 0, 0};  // new, changed, carried: by PatchPlan::Why
  // For each packed file, a carried one's longer patch name that would be
  // served for it otherwise (shown); empty for the rest and for what the
  // replaced archive served.
  std::vector<std::string> carriedBecause;
  std::string patchName;     // OUT's file name, shown
  std::string replaced;      // the folder's archive of the patch's name, shown; empty when none
  std::string sortsAheadOf;  // the archive the patch comes before, shown; empty when none
  bool nothingDiffers = false;  // then no patch is to be written
  CreateOptions write;       // pak create's options for exactly the files packed
};

// Every refusal is a Problem event followed by "nothing written"; the
// notes (an archive of the patch's name is replaced, archives passed over)
// are Info events. `in`: where "-T -" reads (the front end's standard
// input; null: an empty list).
PatchResult preparePatch(const PatchOptions& options, OperationEvents& events, std::istream* in = nullptr);

}  // namespace pak_tool
