// pakw: the pak tool for people who work in Explorer. `pakw ARCHIVE` shows
// an archive's entries, `pakw FOLDER` (a folder dropped on the program's
// icon) packs the folder into FOLDER.pak beside it; both can also be
// dropped on the window or chosen from its menu. `--patch` plans a patch
// of a game folder from a folder of new data and shows the plan, as File >
// Make patch... does once both folders are chosen. `--extract ARCHIVE`
// (Explorer's "Extract to NAME\" verb) extracts the archive whole into
// the folder named after it beside it, asking before it replaces a file;
// `--check GAMEDIR` shows what File > Check game folder... shows for it.
// `--associate` makes Explorer open `.pak` files in pakw for the current
// user, with the extract verb; `--unassociate` takes it back
// (association.h). Both say what they did in a message box and end.
//
//   pakw [--lang en|ja] [PATH]
//   pakw [--lang en|ja] --extract ARCHIVE
//   pakw [--lang en|ja] --check GAMEDIR
//   pakw [--lang en|ja] --associate | --unassociate
//   pakw [--lang en|ja] --patch GAMEDIR NEWDATA
//
// The command line is read as UTF-16, so a path arrives whole whatever the
// ANSI code page.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>
#include <shellapi.h>

#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/pak/host/host.h"
#include "tools/pakw/association.h"
#include "tools/pakw/main_window.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/resources.h"
#include "tools/pakw/test_hooks.h"
#include "tools/pakw/ui_language.h"

namespace {

struct Arguments {
  std::optional<std::wstring> language;
  std::optional<std::wstring> path;
  std::optional<std::pair<std::wstring, std::wstring>> patch;  // game folder, new data
  std::optional<std::wstring> extract;                         // an archive to extract beside itself
  std::optional<std::wstring> check;                           // a game folder to check
  int associate = 0;                                           // 1: --associate, -1: --unassociate
};

Arguments readArguments() {
  Arguments arguments;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    const std::wstring word = words[i];
    if (word == L"--lang" && i + 1 < count) {
      arguments.language = words[++i];
    } else if (word.compare(0, 7, L"--lang=") == 0) {
      arguments.language = word.substr(7);
    } else if (word == L"--associate") {
      arguments.associate = 1;
    } else if (word == L"--unassociate") {
      arguments.associate = -1;
    } else if (word == L"--check" && i + 1 < count) {
      arguments.check = words[++i];
    } else if (word == L"--extract" && i + 1 < count) {
      arguments.extract = words[++i];
    } else if (word == L"--patch" && i + 2 < count) {
      arguments.patch.emplace(words[i + 1], words[i + 2]);
      i += 2;
    } else if (!arguments.path) {
      arguments.path = word;
    }
  }
  LocalFree(words);
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  const Arguments arguments = readArguments();
  const pakw::Language language = pakw::chooseLanguage(arguments.language);
  const LANGID languageId = pakw::resourceLanguage(language);
  // For what Windows draws itself (the pickers, the message boxes' buttons):
  // the resources here are chosen by id whatever this says.
  SetThreadUILanguage(languageId);
  // The system's words in pak's errors ("Access denied") in it too.
  pak_host::setSystemTextLanguage(language);

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES |
                                                         ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // The pickers are COM objects of the shell, which wants a single-threaded
  // apartment; dragging entries out wants OLE on top of it (DoDragDrop).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HRESULT ole = OleInitialize(nullptr);

  int code = 1;
  if (arguments.associate != 0) {
    const pakw::Resources resources(instance, languageId);
    wchar_t program[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 2);
    wchar_t user[256] = L"";
    DWORD userLength = 256;
    GetUserNameW(user, &userLength);
    const bool ok = arguments.associate > 0 ? pakw::associate(std::wstring(program, length), resources)
                                            : pakw::unassociate();
    const std::wstring said = !ok                         ? resources.string(IDS_ASSOC_FAILED)
                              : arguments.associate > 0 ? resources.format(IDS_ASSOCIATED, {user})
                                                        : resources.string(IDS_UNASSOCIATED);
    resources.messageBox(nullptr, said, resources.string(IDS_APP_TITLE),
                         MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONWARNING));
    if (SUCCEEDED(ole)) OleUninitialize();
    if (SUCCEEDED(com)) CoUninitialize();
    return ok ? 0 : 1;
  }
  {
    const pakw::Resources resources(instance, languageId);
    pakw::MainWindow window(resources, language, pakw::testHooks());
    if (window.create(show)) {
      if (arguments.patch) {
        window.makePatch(arguments.patch->first, arguments.patch->second);
      } else if (arguments.check) {
        window.checkFolder(*arguments.check);
      } else if (arguments.extract) {
        window.extractBeside(*arguments.extract);
      } else if (arguments.path) {
        window.take(*arguments.path);
      }
      code = window.run();
    }
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
