// pak check's engine question: would the launcher find its entry in the
// folder's system.dll? The launcher loads system.dll and asks for the
// export "?run@@YGHPAUHINSTANCE__@@HPBD@Z" by exactly that name; a DLL it
// cannot load makes it say "DLLをロードできません。", and a DLL without that
// export makes it end at once without a word. The usual causes: an entry
// exported under the name the compiler gave it (mingw-w64's
// _Z3runP11HINSTANCE__iPKc@12, MSVC's _run@12) instead of through a .def
// alias, and a 64-bit DLL beside the 32-bit launcher. The DLL is read, not
// loaded.
#pragma once

#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/game_folder.h"

namespace pak_tool {

// The problems of the folder's system.dll (any letter case), one sentence
// each; none when the folder has no system.dll or the DLL is sound.
// `launcherPath` is the launcher the folder goes with (a host path; empty
// when none is known): the DLL must be of its machine type, and of the
// 32-bit type when no launcher is known, since that is what ships.
std::vector<Message> engineProblems(const GameFolder& folder, const std::string& launcherPath);

}  // namespace pak_tool
