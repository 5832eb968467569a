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
std::vector<Message> strayCopyMessages(const GameFolder& folder);

// Why a host file name looks like a copy or a backup, as the key of its
// catalogue text ("stray.mark.backup"); empty when it does not.
std::string copyNameMarkKey(const std::string& hostName);

}  // namespace pak_tool
