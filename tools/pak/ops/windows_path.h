// How Windows turns a relative path into the file it looks for: the model
// of a game folder on other systems finds loose files through it, as the
// launcher's GetFileAttributesA would find them.
#pragma once

#include <string>
#include <vector>

namespace pak_tool {

// What Windows looks for below the working directory.
struct WindowsPath {
  std::vector<std::string> components;  // empty: the working directory itself
  bool folderOnly = false;              // a trailing separator: only a folder is found
};

// The path Windows makes of `name` (stored bytes, code page 932) below the
// working directory before it looks for the file: `\` and `/` both
// separate and runs of them count as one; `.` components go and `..` takes
// the one before it away; a component followed by a separator loses one
// trailing dot; then the path loses every trailing dot and space unless it
// ends with a separator ("a.txt. " and "a.txt \\." are a.txt). False when the path leaves the working directory (a leading
// separator names the drive's root; a `..` too many) or is empty.
bool windowsPath(const std::string& name, WindowsPath& path);

}  // namespace pak_tool
