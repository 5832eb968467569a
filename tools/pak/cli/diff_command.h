// pak diff A B: what a player would get differently from two archives or
// two game folders (or one of each). A side is read as the launcher reads
// it: an archive serves each of its entries' names (the first entry that
// matches, as its lookup takes it); a folder serves what the launcher
// serves when started there (game_folder.h): its loose files first, then
// its archives in their order. What a player gets is compared: a name that
// one side serves is asked of the other as well (which may serve it from an
// entry that begins with it, or from a loose file of another spelling that
// the file system takes as the same), and contents a piece at a time.
#pragma once

#include <string>

#include "tools/pak/cli/commands.h"

namespace CLI {
class App;
}

namespace pak_tool {

struct DiffOptions {
  std::string first;
  std::string second;
  bool json = false;
  bool dataOnly = false;  // --data-only (diff_sides.h)
};

// Like diff(1): exit code 0 when both sides serve the same names with the
// same contents (letter case aside), 1 when they differ, 2 when a side
// cannot be read whole (a damaged archive, a content that does not read).
int runDiff(const DiffOptions& options, const Console& console);

CLI::App* addDiffCommand(CLI::App& app, DiffOptions& options, Language language = Language::English);

}  // namespace pak_tool
