// pak patch OUT --changed-from GAMEDIR [-C DIR] PATH...: a patch archive
// for a game folder already shipped (patch_plan.h). The new data is taken
// as pak create takes its PATHs (create_inputs.h); the patch is written by
// pak create's writing stage, so it is the archive create would make of
// the files it holds.
#pragma once

#include <string>

#include "tools/pak/cli/commands.h"
#include "tools/pak/ops/patch_operation.h"

namespace CLI {
class App;
}

namespace pak_tool {

// Exit code 0 when the patch was written (or, with --dry-run, could be),
// and when nothing differs (then nothing is written); 1 when the patch is
// refused (a name that does not sort ahead, a changed loose file, a damaged
// archive in the folder, ...) or cannot be written; 2 bad usage.
int runPatch(const PatchOptions& options, const Console& console);

// The subcommand, its options and its help, filling `options`.
CLI::App* addPatchCommand(CLI::App& app, PatchOptions& options, Language language = Language::English);

}  // namespace pak_tool
