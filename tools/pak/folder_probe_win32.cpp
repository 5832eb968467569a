/*
 * Looks up a name's attributes from inside its folder, switching the process-wide current
 * directory there and back.
 */
#include "tools/pak/folder_probe.h"

#include <windows.h>

#include "platform/platform.h"

namespace pak_tool {

uint32_t attributesIn(const std::string& folder, const std::string& name) {
  char previous[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryA(sizeof previous, previous);
  // A length of the buffer's size or more means the path did not fit.
  if (length == 0 || length >= sizeof previous) return platform::kInvalidFileAttributes;
  if (!SetCurrentDirectoryA(folder.c_str())) return platform::kInvalidFileAttributes;
  const uint32_t attributes = platform::fileAttributes(name.c_str());
  SetCurrentDirectoryA(previous);
  return attributes;
}

}  // namespace pak_tool
