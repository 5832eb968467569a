#include "tools/pak/host/folder_probe.h"

#include <windows.h>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace pak_tool {

uint32_t attributesIn(const std::string& folder, const std::string& name) {
  // The folder is a host path (UTF-8), entered through the wide calls; the
  // name goes to the launcher's own call as the launcher gives it.
  wchar_t previous[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, previous);
  if (length == 0 || length >= MAX_PATH * 4) return platform::kInvalidFileAttributes;
  if (!SetCurrentDirectoryW(platform::wideFromUtf8(folder).c_str())) return platform::kInvalidFileAttributes;
  const uint32_t attributes = platform::fileAttributes(name.c_str());
  SetCurrentDirectoryW(previous);
  return attributes;
}

}  // namespace pak_tool
