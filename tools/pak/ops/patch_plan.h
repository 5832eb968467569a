// What a patch archive must hold, and what it must be called, so that the
// launcher started in a game folder serves the new data once the patch lies
// beside the folder's archives.
//
// For every file of the new data the plan asks the game folder (game_folder.h)
// what the launcher serves for its name today and compares the contents:
//   - the same content: left out;
//   - another content from an archive, or no such name yet: packed;
//   - another content from a loose file: refused, as a loose file wins over
//     every archive (the loose file itself has to be shipped).
// The launcher takes, for each name, the first archive in its order that
// holds an entry beginning with that name. So the patch must sort ahead of
// every archive holding an entry that matches one of its names (an entry
// a.ini.bak matches a.ini); the plan names the first such archive and
// proposes a name that sorts ahead of it when the patch's does not.
//
// A patch entry also matches the names it begins with: a patched a.ini.bak
// would be served for a.ini too. Such a name, served today by an archive
// the patch sorts ahead of, is packed unchanged from the new data
// ("carried"); when the new data lacks it the plan refuses.
//
// When the folder holds an archive of the patch's name, the patch replaces
// it. The new data is then compared with what the folder serves today, that
// archive included, and every name the replaced archive serves under its
// own name must be served alike afterwards: by another archive or a loose
// file with the same content, or by the patch. A file of the new data that
// is unchanged but would be lost (or served otherwise) with the archive is
// carried; when the new data lacks such a name the plan refuses, naming it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/game_folder.h"

namespace pak_tool {

// One file of the new data.
struct PatchInput {
  std::string source;  // host path
  std::string name;    // stored name
};

struct PatchPlan {
  enum class Why { New, Changed, Carried };
  struct Packed {
    PatchInput input;
    Why why;
    std::string note;  // Carried: the patch entry that would take its place
    // Carried because the archive the patch replaces serves it, and
    // nothing else would serve it alike.
    bool servedByReplaced = false;
  };
  // In the order of the inputs given.
  std::vector<Packed> packed;
  size_t unchanged = 0;
  // Names the folder serves from its archives that the new data does not
  // hold: a patch cannot take them away.
  size_t notInNewData = 0;
  // One sentence each; when there is any, nothing may be written.
  std::vector<Message> refusalMessages;
  void refuse(Message why) { refusalMessages.push_back(std::move(why)); }
  // The first archive (in the launcher's order) that holds an entry
  // matching a packed name: the patch must sort ahead of it.
  std::optional<size_t> mustPrecede;
  // A packed name that archive holds, for the message.
  std::string mustPrecedeFor;
};

// Plans the patch named `patchName` (a file name, such as "0patch.pak") for
// `folder` from `inputs` (the new data, in the order they are to be packed).
// The folder must be opened with the patch's name left out (it is replaced)
// and with every archive read whole. `today`, when folder.leftOut() is not
// empty, is the same folder opened with nothing left out, also read whole.
// Fails only when a content cannot be read; such problems go to the
// refusals as well.
PatchPlan planPatch(const GameFolder& folder, const std::string& patchName, const std::vector<PatchInput>& inputs,
                    const GameFolder* today = nullptr);

// Whether an archive named `patchName` sorts ahead of archive number
// `archive` of `folder` in the launcher's order.
bool sortsAhead(const GameFolder& folder, const std::string& patchName, size_t archive);

// A file name close to `patchName` (a few '0' or '!' in front, ".pak"
// behind) that sorts ahead of archive number `archive` and is no other
// archive's name; nothing when none of those does.
std::optional<std::string> proposeName(const GameFolder& folder, const std::string& patchName, size_t archive);

}  // namespace pak_tool
