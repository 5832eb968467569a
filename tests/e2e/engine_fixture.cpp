// The test engine: a system.dll that records what the launcher hands it.
//
// Everything happens in the process's working directory (the test's scratch
// directory). The test steers the engine with engine_fixture.ini:
//   [engine]
//   result=N          what run returns (default 0)
//   windowClass=TEXT  when set, run opens a top-level window of this class
//                     with the title it received and returns when the window
//                     is closed (or after a minute, so that nothing is left
//                     behind when a test fails)
//   event=TEXT        the event name whose existence run records
// and reads what happened in engine_calls.log, one line per event:
//   attach PID                         the library was mapped
//   run PID show=N instance=0|1 event=0|1 title=HEX
//                                       run was called: the show code, whether
//                                       the instance is the program's module
//                                       handle, whether the event exists, and
//                                       the title's bytes in hexadecimal
//   detach PID freed|exit              the library was unmapped by
//                                       FreeLibrary, or by the process ending
//
// Built twice: with the entry exported under the decorated name
// (engine_fixture.def), and without any export (OC_NO_ENTRY).
//
// In the i686 build the entry is what the real engine's is: __stdcall, so
// it removes its 12 bytes of arguments itself on return. A launcher that
// called it as a __cdecl function would go on with its stack pointer 12
// bytes off and crash on its way out (tried: every test that runs the
// engine then fails on the exit code), so the suite under 32-bit Wine is
// the check of the calling convention; keep WINAPI here.

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string fixturePath(const char* name) {
  char directory[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(sizeof directory, directory);
  if (n == 0 || n >= sizeof directory) return name;
  return std::string(directory) + "\\" + name;
}

void record(const std::string& line) {
  HANDLE log = CreateFileA(fixturePath("engine_calls.log").c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(log);
}

std::string pid() { return std::to_string(GetCurrentProcessId()); }

}  // namespace

#ifndef OC_NO_ENTRY
namespace {

// A window left open by a failed test closes itself after a minute.
constexpr UINT_PTR kSafetyTimer = 1;
constexpr UINT kSafetyMilliseconds = 60000;

std::wstring setting(const wchar_t* key) {
  wchar_t value[512];
  wchar_t directory[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, directory);
  const std::wstring path =
      (n == 0 || n >= MAX_PATH ? std::wstring() : std::wstring(directory) + L"\\") + L"engine_fixture.ini";
  GetPrivateProfileStringW(L"engine", key, L"", value, sizeof value / sizeof *value, path.c_str());
  return value;
}

std::wstring wideFrom932(const char* text) {
  wchar_t buffer[512];
  const int n = MultiByteToWideChar(932, 0, text, -1, buffer, sizeof buffer / sizeof *buffer);
  return n > 0 ? std::wstring(buffer) : std::wstring();
}

std::string bytes932(const std::wstring& text) {
  char buffer[1024];
  const int n = WideCharToMultiByte(932, 0, text.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
  return n > 0 ? std::string(buffer) : std::string();
}

std::string hex(const char* text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kSafetyTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      // The default handling of the window's own kind: the wide one reads
      // the wide title of WM_NCCREATE.
      return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                     : DefWindowProcA(window, message, wParam, lParam);
  }
}

void runWindow(HWND window) {
  if (window == nullptr) {
    record("window-failed " + pid());
    return;
  }
  SetTimer(window, kSafetyTimer, kSafetyMilliseconds, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

void keepWindowOpen(HMODULE self, const std::wstring& className, bool wide, const char* title) {
  if (wide) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = self;
    windowClass.lpszClassName = className.c_str();
    if (RegisterClassW(&windowClass) == 0) {
      record("window-failed " + pid());
      return;
    }
    runWindow(CreateWindowW(className.c_str(), wideFrom932(title).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                            10, 320, 200, nullptr, nullptr, self, nullptr));
    UnregisterClassW(className.c_str(), self);
    return;
  }
  const std::string classBytes = bytes932(className);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = self;
  windowClass.lpszClassName = classBytes.c_str();
  if (RegisterClassA(&windowClass) == 0) {
    record("window-failed " + pid());
    return;
  }
  runWindow(CreateWindowA(classBytes.c_str(), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 320, 200, nullptr,
                          nullptr, self, nullptr));
  UnregisterClassA(classBytes.c_str(), self);
}

HMODULE selfModule() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&record), &self);
  return self;
}

}  // namespace

extern "C" int WINAPI engine_run(HINSTANCE instance, int showCommand, const char* title) {
  const std::wstring eventName = setting(L"event");
  HANDLE event = eventName.empty() ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, eventName.c_str());
  record("run " + pid() + " show=" + std::to_string(showCommand) +
         " instance=" + (instance == GetModuleHandleA(nullptr) ? "1" : "0") +
         " event=" + (event != nullptr ? "1" : "0") + " title=" + hex(title));
  if (event != nullptr) CloseHandle(event);

  const std::wstring className = setting(L"windowClass");
  if (!className.empty()) keepWindowOpen(selfModule(), className, setting(L"wideWindow") == L"1", title);
  return _wtoi(setting(L"result").c_str());
}
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) record("attach " + pid());
  // A null `reserved` means FreeLibrary; otherwise the process is ending.
  if (reason == DLL_PROCESS_DETACH) record("detach " + pid() + (reserved == nullptr ? " freed" : " exit"));
  return TRUE;
}
