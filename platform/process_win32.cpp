// The launcher's process calls on Win32 (platform.h): the Windows folder,
// the engine library, the single-instance event and the running copy's
// window. Names reach Windows through the wide calls, converted from code
// page 932, but for findWindowInAnsiCodePage, which asks what an `A` call
// registered.
#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace platform {

bool windowsFolder(HostPath* out) {
  out->clear();
  std::vector<wchar_t> folder(MAX_PATH + 1);
  UINT length = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  // Too small a buffer gives the size needed, its NUL included.
  if (length >= folder.size()) {
    folder.resize(length + 1);
    length = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (length == 0 || length >= folder.size()) return false;
  out->assign(folder.data(), length);
  return true;
}

ModuleHandle loadedLibrary(const char* name) { return GetModuleHandleW(wideFrom932(name).c_str()); }

ModuleHandle loadLibrary(const char* name) { return LoadLibraryExW(wideFrom932(name).c_str(), nullptr, 0); }

void* libraryEntry(ModuleHandle library, const char* entry) {
  if (library == nullptr) return nullptr;
  // FARPROC has no parameters; going through void* keeps GCC from warning
  // about the cast between function types.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), entry));
}

void releaseLibrary(ModuleHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

EventHandle openNamedEvent(const char* name, bool* existed) {
  *existed = false;
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, wideFrom932(name).c_str());
  if (event == nullptr) return nullptr;
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return event;
}

void closeNamedEvent(EventHandle event) {
  if (event != nullptr) CloseHandle(static_cast<HANDLE>(event));
}

WindowHandle findWindow(const char* windowClass, const char* caption) {
  return FindWindowW(wideFrom932(windowClass).c_str(), wideFrom932(caption).c_str());
}

WindowHandle findWindowInAnsiCodePage(const char* windowClass, const char* caption) {
  return FindWindowA(windowClass, caption);
}

bool bringToFront(WindowHandle window) {
  return window != nullptr && SetForegroundWindow(static_cast<HWND>(window)) != 0;
}

}  // namespace platform
