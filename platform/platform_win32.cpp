// The platform layer on Win32. Text reaches Windows only through the wide
// calls, converted from code page 932 explicitly (wide_text_win32.h): the
// `A` calls would read it in the user's ANSI code page, which is 932 only on
// a Japanese Windows. The code page's rules themselves (stepping, case,
// copying, searching) are our own code page 932 code, shared with the POSIX
// build (codepage_932.cpp, find_text.cpp), for the same reason. Under code
// page 932 every call here gives what the `A` call it stands in for gives;
// the differential tests hold it to them under Wine.
#include "platform/platform.h"

#include <io.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/wide_text_win32.h"

namespace platform {

uint32_t fileAttributes(const char* path) { return GetFileAttributesW(wideFrom932(path).c_str()); }

bool probeVolume(const char* root) {
  DWORD maxComponentLength = 0;
  DWORD fileSystemFlags = 0;
  return GetVolumeInformationW(wideFrom932(root).c_str(), nullptr, 0, nullptr, &maxComponentLength,
                               &fileSystemFlags, nullptr, 0) != 0;
}

bool createDirectory(const char* path) { return CreateDirectoryW(wideFrom932(path).c_str(), nullptr) != 0; }

uint32_t currentDirectory(char* buffer, uint32_t size) {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return 0;
  std::wstring wide(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, &wide[0]);
  if (length == 0 || length >= needed) return 0;
  wide.resize(length);
  // A directory whose name has no code page 932 form cannot be named in
  // the system's text at all.
  std::string path;
  if (!exactly932From(wide, &path)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (path.size() + 1 > size) return static_cast<uint32_t>(path.size() + 1);
  memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<uint32_t>(path.size());
}

FILE* openStream(const char* path, const char* mode) {
  return _wfopen(wideFrom932(path).c_str(), wideFrom932(mode).c_str());
}

bool workingFolder(HostPath* out) {
  out->clear();
  for (;;) {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return false;
    std::wstring wide(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, &wide[0]);
    if (length == 0) return false;
    // The folder changed in between to a longer one: ask again.
    if (length >= needed) continue;
    wide.resize(length);
    *out = std::move(wide);
    return true;
  }
}

HostPath hostPathFrom932(const char* path) { return wideFrom932(path); }

HostPath joinHostPath(const HostPath& folder, const char* name) {
  HostPath joined = folder;
  if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
  joined += wideFrom932(name);
  return joined;
}

std::string shown932FromHostPath(const HostPath& path) { return lossy932From(path); }

bool exact932FromHostPath(const HostPath& path, std::string* out) { return exactly932From(path, out); }

uint32_t fileAttributes(const HostPath& path) { return GetFileAttributesW(path.c_str()); }

FILE* openStream(const HostPath& path, const char* mode) {
  return _wfopen(path.c_str(), wideFrom932(mode).c_str());
}

size_t readAt(FILE* stream, uint64_t offset, void* dest, size_t count) {
  const intptr_t handle = _get_osfhandle(_fileno(stream));
  if (handle == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The positioned read of a held file (held_file_win32.cpp), on the
  // stream's system handle.
  return readHeld(static_cast<HeldFile>(handle), offset, dest, count);
}

namespace {

// The entry as the system's text. A name with a character that has no code
// page 932 form (or longer than the entry holds) could not be opened by its
// code page 932 name: such an entry is not delivered.
bool copyEntry(const WIN32_FIND_DATAW& data, DirectoryEntry* entry) {
  std::string name;
  if (!exactly932From(data.cFileName, &name) || name.size() >= sizeof entry->name) return false;
  memcpy(entry->name, name.c_str(), name.size() + 1);
  entry->attributes = data.dwFileAttributes;
  return true;
}

}  // namespace

DirectoryListing::~DirectoryListing() { close(); }

bool DirectoryListing::first(const char* pattern, DirectoryEntry* entry) {
  return first(wideFrom932(pattern), entry);
}

bool DirectoryListing::first(const HostPath& pattern, DirectoryEntry* entry) {
  close();
  WIN32_FIND_DATAW data;
  HANDLE handle = FindFirstFileW(pattern.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return false;
  state_ = handle;
  if (copyEntry(data, entry) || next(entry)) return true;
  close();
  SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

bool DirectoryListing::next(DirectoryEntry* entry) {
  if (state_ == nullptr) return false;
  WIN32_FIND_DATAW data;
  while (FindNextFileW(static_cast<HANDLE>(state_), &data)) {
    if (copyEntry(data, entry)) return true;
  }
  return false;
}

void DirectoryListing::close() {
  if (state_ != nullptr) {
    FindClose(static_cast<HANDLE>(state_));
    state_ = nullptr;
  }
}

uint32_t lastError() { return GetLastError(); }
void setLastError(uint32_t code) { SetLastError(code); }

void* allocatePages(uint32_t size) {
  return VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE);
}

void releasePages(void* pages) {
  if (pages != nullptr) VirtualFree(pages, 0, MEM_RELEASE);
}

namespace {
MessageBoxHandler messageBoxHandler = nullptr;
}

int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
  if (messageBoxHandler != nullptr) return messageBoxHandler(owner, text, caption, style);
  // MessageBoxA(NULL text) shows an empty text; a null caption the
  // platform's own ("Error"): the same here.
  const std::wstring wideText = wideFrom932(text);
  const std::wstring wideCaption = wideFrom932(caption);
  return MessageBoxW(static_cast<HWND>(owner), wideText.c_str(),
                     caption != nullptr ? wideCaption.c_str() : nullptr, style);
}

int messageBoxWithPath(WindowHandle owner, const char* before, const HostPath& path, const char* after,
                       const char* caption, unsigned style) {
  if (messageBoxHandler != nullptr) {
    const std::string text = std::string(before != nullptr ? before : "") + shown932FromHostPath(path) +
                             (after != nullptr ? after : "");
    return messageBoxHandler(owner, text.c_str(), caption, style);
  }
  const std::wstring wideText = wideFrom932(before) + path + wideFrom932(after);
  const std::wstring wideCaption = wideFrom932(caption);
  return MessageBoxW(static_cast<HWND>(owner), wideText.c_str(),
                     caption != nullptr ? wideCaption.c_str() : nullptr, style);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = messageBoxHandler;
  messageBoxHandler = handler;
  return previous;
}

// The ordering of names on a Japanese Windows: lstrcmpiA there compares the
// code page 932 text, read as UTF-16, in the user's locale (Japanese), word
// sort, without regard to case. The same comparison with the locale and the
// code page named gives that order on every Windows.
int compareForOrdering(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  const std::wstring wideA = wideFrom932(a);
  const std::wstring wideB = wideFrom932(b);
  const LCID japanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT);
  const int result = CompareStringW(japanese, NORM_IGNORECASE, wideA.c_str(), -1, wideB.c_str(), -1);
  return result != 0 ? result - CSTR_EQUAL : 0;
}

}  // namespace platform
