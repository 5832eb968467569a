// The platform layer on Win32: each operation is the API call it names in
// platform.h, with nothing added. findText is shared with the POSIX build
// (find_text.cpp), because Wine's _mbsstr does not keep the code page's rule.
#include "platform/platform.h"

#include <windows.h>

#include <mbstring.h>

#include <cstring>

namespace platform {

uint32_t fileAttributes(const char* path) { return GetFileAttributesA(path); }

bool probeVolume(const char* root) {
  DWORD maxComponentLength = 0;
  DWORD fileSystemFlags = 0;
  return GetVolumeInformationA(root, nullptr, 0, nullptr, &maxComponentLength, &fileSystemFlags,
                               nullptr, 0) != 0;
}

bool createDirectory(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

uint32_t currentDirectory(char* buffer, uint32_t size) {
  return GetCurrentDirectoryA(size, buffer);
}

FILE* openStream(const char* path, const char* mode) { return fopen(path, mode); }

namespace {
void copyEntry(const WIN32_FIND_DATAA& data, DirectoryEntry* entry) {
  static_assert(sizeof entry->name == sizeof data.cFileName, "MAX_PATH names");
  memcpy(entry->name, data.cFileName, sizeof entry->name);
  entry->attributes = data.dwFileAttributes;
}
}  // namespace

DirectoryListing::~DirectoryListing() { close(); }

bool DirectoryListing::first(const char* pattern, DirectoryEntry* entry) {
  close();
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(pattern, &data);
  if (handle == INVALID_HANDLE_VALUE) return false;
  state_ = handle;
  copyEntry(data, entry);
  return true;
}

bool DirectoryListing::next(DirectoryEntry* entry) {
  if (state_ == nullptr) return false;
  WIN32_FIND_DATAA data;
  if (!FindNextFileA(static_cast<HANDLE>(state_), &data)) return false;
  copyEntry(data, entry);
  return true;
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
  return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = messageBoxHandler;
  messageBoxHandler = handler;
  return previous;
}

bool isLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }
bool isTrailByte(unsigned char byte) { return _ismbbtrail(byte) != 0; }

const char* charNext(const char* p) { return CharNextA(p); }
const char* charPrev(const char* start, const char* p) { return CharPrevA(start, p); }

// lstrlenA gives 0 for null by catching the fault of reading through it; a
// string without a buffer is measured on every start, so null is answered
// here instead of raising that fault each time.
size_t textLength(const char* text) { return text != nullptr ? static_cast<size_t>(lstrlenA(text)) : 0; }

int compareNoCaseMultibyte(const char* a, const char* b) {
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a),
                  reinterpret_cast<const unsigned char*>(b));
}

int compareForOrdering(const char* a, const char* b) { return lstrcmpiA(a, b); }

void copyCounted(char* dest, const char* source, size_t count) {
  _mbsnbcpy(reinterpret_cast<unsigned char*>(dest), reinterpret_cast<const unsigned char*>(source),
            count);
}

const char* findChar(const char* text, unsigned code) {
  return reinterpret_cast<const char*>(_mbschr(reinterpret_cast<const unsigned char*>(text), code));
}

}  // namespace platform
