// The launcher's entry point: the product gate, the two window settings,
// the single-instance guard and the hand-off to the engine. One pass, one
// thread; the exit code is 0 on every path that returns. Nothing is caught:
// an error thrown by the gate's file or text operations ends the process
// through the runtime's handling of uncaught exceptions. Every system call
// goes through the platform layer (platform/platform.h).

#include <string>

#include "exebase/game_settings.h"
#include "exebase/product_gate.h"
#include "exebase/product_identity.h"
#include "exebase/run_engine.h"
#include "file/oc_file.h"
#include "platform/platform.h"

namespace {

// The running copy's window: its engine made it either with the `A` calls
// (then Windows holds the ANSI code page's reading of the Name and title
// bytes) or with the texts converted from code page 932 to UTF-16 (the same
// reading on a Japanese Windows, the right one on any other). Both are
// looked for.
platform::WindowHandle findRunningWindow(const std::string& name, const std::string& title) {
  platform::WindowHandle window = platform::findWindow(name.c_str(), title.c_str());
  if (window == nullptr) window = platform::findWindowInAnsiCodePage(name.c_str(), title.c_str());
  return window;
}

}  // namespace

// The GUI program's entry, as the runtime calls it (the declaration of
// <windows.h>: C linkage, standard call, STRICT handles), declared here so
// that no Win32 header comes into the launcher's own code.
extern "C" int __stdcall WinMain(HINSTANCE__* hInstance, HINSTANCE__* /*hPrevInstance*/, char* /*lpCmdLine*/,
                                 int nCmdShow) {
  // Which product this program is: read once, from its own version block
  // (product_identity.h), where the build or `pak brand` wrote it. A
  // program without one accepts no data, without a word, as a mismatch.
  const std::string productId = readOwnProductId(hInstance);
  if (productId.empty()) return 0;

  // Stays open (its stream on the loose file or on the archive that holds
  // the entry) until the game has ended.
  OCFile productFile;
  if (passesProductGate(productFile, productId.c_str()) == 0) return 0;

  // Name: the single-instance event and the running game's window class.
  // title: the running game's caption, handed to the engine.
  // At most 99 bytes each, as the profile call gives them under code page
  // 932; read as code page 932 on every Windows (game_settings.h).
  const std::string name = game_settings::readGameSetting("Name", "GAME");
  const std::string title = game_settings::readGameSetting("title", "テスト");

  // Manual reset, initially signalled; never waited on: only its existence
  // counts. Its name is the Name text as it is, without a prefix, read as
  // code page 932 (a trail byte 0x5C stays part of its character).
  bool anotherCopy = false;
  platform::EventHandle event = platform::openNamedEvent(name.c_str(), &anotherCopy);
  if (event != nullptr && !anotherCopy) {
    runEngine(hInstance, nCmdShow, title.c_str());
  } else {
    // Another copy runs (or the event could not be made): bring its window
    // to the front, if it has one yet, and end.
    platform::WindowHandle running = findRunningWindow(name, title);
    if (running != nullptr) platform::bringToFront(running);
  }
  platform::closeNamedEvent(event);
  return 0;
}
