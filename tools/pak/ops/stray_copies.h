// Archives that make a later archive useless: when the entries of one
// archive hide every entry of a later one, the launcher never reads the
// later one at all. That is almost always a stray copy left in the game
// folder (Explorer's "data - コピー.pak" sorts before "data.pak"; a
// "data.pak_old" is read as an archive through its 8.3 short name), so the
// names are looked at for the usual marks of a copy or a backup.
#pragma once

#include <string>
#include <vector>

#include "tools/pak/ops/game_folder.h"

namespace pak_tool {

// One sentence per later archive of `folder` whose every entry is served
// from earlier archives instead, one of which holds them all (a copy,
// alone or behind a patch that serves some names first), naming it, the
// others and, when a name looks like a copy or a backup, that one as the
// likely cause.
std::vector<std::string> strayCopyProblems(const GameFolder& folder);
// The same problems as Messages to render in the user's language; the form
// above is their English rendering.
std::vector<Message> strayCopyMessages(const GameFolder& folder);

// Why a host file name looks like a copy or a backup ("Explorer's copy
// name", ...); empty when it does not.
std::string copyNameMark(const std::string& hostName);
// The same as the key of its catalogue text ("stray.mark.backup").
std::string copyNameMarkKey(const std::string& hostName);

}  // namespace pak_tool
