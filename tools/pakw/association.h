// `.pak` files opened by pakw from Explorer, for the current user only
// (HKEY_CURRENT_USER\Software\Classes, no administrator needed): the
// program id OCGame.PakArchive with its icon and two verbs, "Open"
// (`pakw ARCHIVE`) and "Extract to a folder of its name" (`pakw --extract
// ARCHIVE`). `.pak` is given this program id unless another program has
// it already; pakw is then only among its "Open with" programs.
#pragma once

#include <string>

#include "tools/pakw/resources.h"

namespace pakw {

// Registers `program` (pakw.exe's full path) with the verbs' names in the
// resources' language. False when the registry refuses.
bool associate(const std::wstring& program, const Resources& resources);
// Takes back what associate() wrote, and nothing of another program's.
bool unassociate();

}  // namespace pakw
