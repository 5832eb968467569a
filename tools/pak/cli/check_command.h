// pak check GAMEDIR: a game folder as the launcher sees it (game_folder.h).
// Shows the archives in the order the launcher tries them, every name the
// launcher serves and where from (a loose file, or which archive and
// entry), and every entry it never serves under its own name, and why.
#pragma once

#include <string>

#include "tools/pak/cli/commands.h"
#include "tools/pak/ops/check_folder.h"

namespace CLI {
class App;
}

namespace pak_tool {

// Exit code 0 when nothing is wrong; 1 when something is (a damaged
// archive, an entry hidden by another name or by a folder, archives whose
// order is left open, a name the lookup fails on, a folder that cannot be
// read). An entry overridden under its own name, by an earlier archive or
// by a loose file, is how patches and loose overrides work: shown, and no
// fault.
int runCheck(const CheckOptions& options, const Console& console);

// The subcommand, its options and its help, filling `options`.
CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options, Language language = Language::English);

}  // namespace pak_tool
