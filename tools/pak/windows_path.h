// How Windows turns a relative path into the file it looks for: the model
// of a game folder on other systems finds loose files through it, as the
// launcher's GetFileAttributesA would find them.
#pragma once

#include <string>
#include <vector>

namespace pak_tool {

// The components of the path Windows makes of `name` (stored bytes, code
// page 932) below the working directory before it looks for the file:
// `\` and `/` both separate and runs of them count as one; `.` components
// go and `..` takes the one before it away; a component followed by another
// loses one trailing dot, and the last one every trailing dot and space
// ("a.txt. " is a.txt). False when the path leaves the folder (a leading
// separator names the drive's root; a `..` too many), or ends with a
// separator or in the folder itself: it names no file of the folder.
bool windowsPathComponents(const std::string& name, std::vector<std::string>& components);

}  // namespace pak_tool
