// The launcher's entry point: the product gate, the two window settings,
// the single-instance guard and the hand-off to the engine. One pass, one
// thread; the exit code is 0 on every path that returns. Nothing is caught:
// an error thrown by the gate's file or text operations ends the process
// through the runtime's handling of uncaught exceptions.

#include <windows.h>

#include "exebase/product_gate.h"
#include "exebase/run_engine.h"
#include "file/oc_file.h"

#ifndef OC_PRODUCT_ID
#error "OC_PRODUCT_ID (the build's product identifier) must be defined by the build"
#endif

namespace {

// A setting holds at most 99 bytes and its terminating zero; a longer one is
// cut by GetPrivateProfileStringA.
constexpr DWORD kSettingSize = 100;

// game.ini by its bare name: the platform looks for it in the Windows
// directory.
const char kSettingsFile[] = "game.ini";
const char kSettingsSection[] = "設定";

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/,
                   int nCmdShow) {
  // Stays open (its stream on the loose file or on the archive that holds
  // the entry) until the game has ended.
  OCFile productFile;
  if (passesProductGate(productFile, OC_PRODUCT_ID) == 0) return 0;

  // Name: the single-instance event and the running game's window class.
  // title: the running game's caption, handed to the engine.
  char name[kSettingSize];
  char title[kSettingSize];
  GetPrivateProfileStringA(kSettingsSection, "Name", "GAME", name, kSettingSize, kSettingsFile);
  GetPrivateProfileStringA(kSettingsSection, "title", "テスト", title, kSettingSize, kSettingsFile);

  // Manual reset, initially signalled; never waited on: only its existence
  // counts. Its name is the Name text as it is, without a prefix.
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, name);
  if (event != nullptr && GetLastError() != ERROR_ALREADY_EXISTS) {
    runEngine(hInstance, nCmdShow, title);
  } else {
    // Another copy runs (or the event could not be made): bring its window
    // to the front, if it has one yet, and end.
    HWND running = FindWindowA(name, title);
    if (running != nullptr) SetForegroundWindow(running);
  }
  if (event != nullptr) CloseHandle(event);
  return 0;
}
