#include "exebase/run_engine.h"

#include "platform/platform.h"

namespace {

// The engine's entry: a standard-call function (WINAPI). The keyword means
// nothing to the x86-64 build, which has one calling convention.
using EngineEntry = int(__stdcall*)(HINSTANCE__*, int, const char*);

}  // namespace

void runEngine(HINSTANCE__* hInstance, int nCmdShow, const char* title) {
  platform::ModuleHandle engine = platform::loadedLibrary("system.dll");
  const bool loadedHere = engine == nullptr;
  if (loadedHere) engine = platform::loadLibrary("system.dll");
  if (engine == nullptr) {
    // Through the platform's box: the Japanese text shows as Japanese on
    // every Windows (converted from code page 932 for MessageBoxW).
    platform::messageBox(nullptr, "DLLをロードできません。", "library load error", platform::kMbOk);
    return;
  }

  const auto run = reinterpret_cast<EngineEntry>(platform::libraryEntry(engine, kEngineEntryName));
  if (run != nullptr) run(hInstance, nCmdShow, title);

  if (loadedHere) platform::releaseLibrary(engine);
}
