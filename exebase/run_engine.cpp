#include "exebase/run_engine.h"

#include <windows.h>

namespace {

using EngineEntry = int(WINAPI*)(HINSTANCE, int, const char*);

}  // namespace

void runEngine(HINSTANCE hInstance, int nCmdShow, const char* title) {
  HMODULE engine = GetModuleHandleA("system.dll");
  const bool loadedHere = engine == nullptr;
  if (loadedHere) engine = LoadLibraryExA("system.dll", nullptr, 0);
  if (engine == nullptr) {
    MessageBoxA(nullptr, "DLLをロードできません。", "library load error", MB_OK);
    return;
  }

  // FARPROC has no parameters; going through void* keeps GCC from warning
  // about the cast between function types.
  const auto run = reinterpret_cast<EngineEntry>(
      reinterpret_cast<void*>(GetProcAddress(engine, kEngineEntryName)));
  if (run != nullptr) run(hInstance, nCmdShow, title);

  if (loadedHere) FreeLibrary(engine);
}
