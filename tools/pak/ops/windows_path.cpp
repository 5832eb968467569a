#include "tools/pak/ops/windows_path.h"

#include "platform/platform.h"
#include "tools/pak/host/entry_names.h"

namespace pak_tool {

bool windowsPath(const std::string& name, WindowsPath& path) {
  path = WindowsPath();
  if (name.empty()) return false;
  if (name[0] == '\\' || name[0] == '/') return false;
  // Stepped back by whole characters: a trail byte 0x5C is no separator.
  const char* start = name.c_str();
  const char* last = platform::charPrev(start, start + name.size());
  path.folderOnly = *last == '\\' || *last == '/';

  const std::vector<std::string> parts = nameComponents(name);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (path.components.empty()) return false;
      path.components.pop_back();
      continue;
    }
    // A name followed by a separator loses one trailing dot. Dots and
    // spaces are single bytes that are never a trail byte.
    if (i + 1 < parts.size() && part.back() == '.') part.pop_back();
    if (!part.empty()) path.components.push_back(part);
  }
  // Once `.` and `..` are gone, the path loses every trailing dot and space,
  // unless it ends with a separator.
  if (!path.folderOnly && !path.components.empty()) {
    std::string& lastPart = path.components.back();
    while (!lastPart.empty() && (lastPart.back() == '.' || lastPart.back() == ' ')) lastPart.pop_back();
    if (lastPart.empty()) path.components.pop_back();
  }
  return true;
}

}  // namespace pak_tool
