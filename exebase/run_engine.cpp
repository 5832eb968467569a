#include "exebase/run_engine.h"

#include <windows.h>

#include "platform/platform.h"

namespace {

using EngineEntry = int(WINAPI*)(HINSTANCE, int, const char*);

}  // namespace

void runEngine(HINSTANCE hInstance, int nCmdShow, const char* title) {
  HMODULE engine = GetModuleHandleA("system.dll");
  const bool loadedHere = engine == nullptr;
  if (loadedHere) engine = LoadLibraryExA("system.dll", nullptr, 0);
  if (engine == nullptr) {
    // Through the platform's box: the Japanese text shows as Japanese on
    // every Windows (converted from code page 932 for MessageBoxW).
    platform::messageBox(nullptr, "DLLをロードできません。", "library load error", platform::kMbOk);
    return;
  }

  // FARPROC has no parameters; going through void* keeps GCC from warning
  // about the cast between function types.
  const auto run = reinterpret_cast<EngineEntry>(
      reinterpret_cast<void*>(GetProcAddress(engine, kEngineEntryName)));
  if (run != nullptr) run(hInstance, nCmdShow, title);

  if (loadedHere) FreeLibrary(engine);
}
