// Held files on Win32: handles of CreateFileW read with ReadFile at an
// offset. An archive is held shared for reading only: no other program can
// write, rename or delete it while the game reads it. (Sharing deletion
// would let a delete through only as a pending one: the file, and its
// name in the folder, stay until the last handle closes, so the view
// would go on serving an archive its user believes gone; and renaming
// over a held file is refused either way.)
#include <windows.h>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

uint64_t joined(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace

uint64_t stampTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return joined(now.dwHighDateTime, now.dwLowDateTime);
}

FileStamp stampOf(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FileStamp stamp;
  if (!GetFileAttributesExW(wideFrom932(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  stamp.size = joined(data.nFileSizeHigh, data.nFileSizeLow);
  stamp.written = joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

HeldFile holdFile(const char* path, bool excludeWriters, HoldFailure* why, FileStamp* stamp) {
  return holdFile(wideFrom932(path), excludeWriters, why, stamp);
}

HeldFile holdFile(const HostPath& path, bool excludeWriters, HoldFailure* why, FileStamp* stamp) {
  const DWORD share = excludeWriters ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
        *why = HoldFailure::missing;
        break;
      case ERROR_TOO_MANY_OPEN_FILES:
      case ERROR_NO_SYSTEM_RESOURCES:
      case ERROR_NOT_ENOUGH_MEMORY:
        *why = HoldFailure::tooMany;
        break;
      case ERROR_SHARING_VIOLATION:
        *why = HoldFailure::inUse;
        break;
      default:
        *why = HoldFailure::denied;
        break;
    }
    return kNoHeldFile;
  }
  if (stamp != nullptr) *stamp = stampOfHeld(reinterpret_cast<HeldFile>(handle));
  *why = HoldFailure::none;
  return reinterpret_cast<HeldFile>(handle);
}

bool heldFilesExcludeWriters() { return true; }

FileStamp stampOfHeld(HeldFile file) {
  BY_HANDLE_FILE_INFORMATION info;
  FileStamp stamp;
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &info)) return stamp;
  stamp.exists = true;
  stamp.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  stamp.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.written = joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

size_t readHeld(HeldFile file, uint64_t offset, void* dest, size_t count) {
  size_t done = 0;
  while (done < count) {
    // ReadFile counts in 32-bit units.
    const DWORD step = static_cast<DWORD>(count - done < (1u << 30) ? count - done : (1u << 30));
    const uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    // At the end of the file ReadFile fails with ERROR_HANDLE_EOF.
    if (!ReadFile(reinterpret_cast<HANDLE>(file), static_cast<char*>(dest) + done, step, &got, &where)) break;
    if (got == 0) break;
    done += got;
  }
  return done;
}

void releaseHeld(HeldFile file) {
  if (file != kNoHeldFile) CloseHandle(reinterpret_cast<HANDLE>(file));
}

bool userInterfaceIsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

}  // namespace platform
