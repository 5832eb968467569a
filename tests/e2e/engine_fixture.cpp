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

std::string setting(const char* key) {
  char value[512];
  GetPrivateProfileStringA("engine", key, "", value, sizeof value,
                           fixturePath("engine_fixture.ini").c_str());
  return value;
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
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void keepWindowOpen(HMODULE self, const std::string& className, const char* title) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = self;
  windowClass.lpszClassName = className.c_str();
  if (RegisterClassA(&windowClass) == 0) {
    record("window-failed " + pid());
    return;
  }
  HWND window = CreateWindowA(className.c_str(), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 320,
                              200, nullptr, nullptr, self, nullptr);
  if (window == nullptr) {
    record("window-failed " + pid());
  } else {
    SetTimer(window, kSafetyTimer, kSafetyMilliseconds, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  }
  UnregisterClassA(className.c_str(), self);
}

HMODULE selfModule() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(&record), &self);
  return self;
}

}  // namespace

extern "C" int WINAPI engine_run(HINSTANCE instance, int showCommand, const char* title) {
  const std::string eventName = setting("event");
  HANDLE event = eventName.empty() ? nullptr : OpenEventA(SYNCHRONIZE, FALSE, eventName.c_str());
  record("run " + pid() + " show=" + std::to_string(showCommand) +
         " instance=" + (instance == GetModuleHandleA(nullptr) ? "1" : "0") +
         " event=" + (event != nullptr ? "1" : "0") + " title=" + hex(title));
  if (event != nullptr) CloseHandle(event);

  const std::string className = setting("windowClass");
  if (!className.empty()) keepWindowOpen(selfModule(), className, title);
  return std::atoi(setting("result").c_str());
}
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) record("attach " + pid());
  // A null `reserved` means FreeLibrary; otherwise the process is ending.
  if (reason == DLL_PROCESS_DETACH) record("detach " + pid() + (reserved == nullptr ? " freed" : " exit"));
  return TRUE;
}
