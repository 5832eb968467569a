// Dragging entries out of the window onto a folder (Explorer's, the
// desktop): an OLE drag whose data is a list of files (CF_HDROP), the
// form Explorer's own drags of files have, so that every target that
// takes files from Explorer takes these.
//
// The files do not exist when the drag starts. They are written when the
// button is let go over a target that takes a copy, before the target is
// told of the drop (as 7-Zip's file manager does): a drag that ends
// nowhere, or is cancelled with Escape, costs nothing, and a target never
// sees a list whose files are half written. When writing them fails or is
// cancelled the drop is cancelled too: the target sees nothing dropped.
// Only a copy is offered: a target on the temporary folder's drive would
// otherwise move the files, which a later drag or pakw's clean-up would
// then miss.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/pakw/pak_operations.h"

namespace pakw {

// What a drag of `entries` out of the folder `base` (stored, "" for the
// archive's top or "a\b\" with its separator) offers, as paths below the
// folder the entries are extracted into (host text, UTF-8, `\` between
// components): each entry's first component below `base` with the
// components above it, a file when that is its last, otherwise the folder
// holding it, each once (letters compared as Windows compares file names),
// in the order met. An entry not below `base`, or whose name has no host
// form (its extraction refuses it), offers nothing.
std::vector<std::string> dragItems(const std::vector<ArchiveEntry>& entries, const std::string& base);

// A DROPFILES block in movable global memory (what CF_HDROP hands over)
// naming `paths` as UTF-16; null when there is no memory. The caller (or
// the receiver of the medium) frees it.
HGLOBAL dropFilesBlock(const std::vector<std::wstring>& paths);

// The data of a drag of files: CF_HDROP naming the paths, and the
// preferred effect, a copy. The paths may be set again until the target
// asks for them. Made with a reference count of 1.
IDataObject* newFileDataObject(const std::vector<std::wstring>& paths);
void setFileDataPaths(IDataObject* data, const std::vector<std::wstring>& paths);

// Runs the drag of `paths` from the mouse's state now (call it when a
// control tells that a drag begins: LVN_BEGINDRAG, TVN_BEGINDRAG). When
// the left button is let go over a target that takes a copy (not a window
// of this process), `prepare` runs: it writes the files and gives the
// paths that exist now, or none (cancelled, failed), which cancels the
// drop. Escape, the right button or a target that takes nothing cancel
// the drag without calling it. True when the target took the drop.
bool dragFiles(const std::vector<std::wstring>& paths, const std::function<std::vector<std::wstring>()>& prepare);

}  // namespace pakw
