// pakw.exe started as a person starts it (an archive or a folder on its
// command line, as Explorer passes one dropped on its icon) and driven
// through its window from this process: what its list view, menus, status
// bar and dialogs show is read back as a person sees it (wide calls, the
// list view's text read in pakw's own memory).
//
// The program itself and the language it speaks.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

// The expectations follow Windows' language; under Wine that is the
// locale's (LC_ALL), so that the run under en_US checks the English texts
// and the one under ja_JP the Japanese ones.
TEST(PakwLocale, WindowsSpeaksTheLocalesLanguage) {
  char locale[64];
  const DWORD length = GetEnvironmentVariableA("LC_ALL", locale, sizeof locale);
  if (length == 0 || length >= sizeof locale) GTEST_SKIP() << "no LC_ALL";
  const std::string name(locale, length);
  if (name.compare(0, 3, "ja_") == 0) {
    EXPECT_TRUE(windowsIsJapanese());
  } else if (name.compare(0, 3, "en_") == 0) {
    EXPECT_FALSE(windowsIsJapanese());
  }
}

// A window program (no console opens with it) whose manifest asks for the
// common controls 6 (visual styles) and per-monitor DPI awareness.
TEST(PakwImage, WindowProgramWithItsManifest) {
  const std::string image = readFile(pakwProgram());
  ASSERT_GT(image.size(), 0x400u);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  HMODULE module =
      LoadLibraryExW(pakwProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                             SizeofResource(module, found));
  FreeLibrary(module);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
}


// ---- Language --------------------------------------------------------------------

TEST_F(PakwTest, SpeaksTheLanguageChosen) {
  struct Case {
    std::wstring arguments;
    std::wstring pakLang;  // empty: not set
    const Texts* texts;    // null: Windows' own language
  };
  const Case cases[] = {
      {L"", L"", nullptr},
      {L"--lang en", L"", &kEnglish},
      {L"--lang ja", L"", &kJapanese},
      {L"--lang=ja", L"", &kJapanese},
      {L"", L"ja", &kJapanese},
      {L"", L"en", &kEnglish},
      {L"--lang en", L"ja", &kEnglish},
      {L"--lang ja", L"en", &kJapanese},
      // A value that names no language is passed over.
      {L"--lang fr", L"ja", &kJapanese},
      {L"", L"xx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.arguments + L" PAK_LANG=" + c.pakLang));
    const Texts& texts = c.texts != nullptr ? *c.texts : expected();
    PakwProcess process(pakwProgram(), c.arguments, work_, {{L"PAK_LANG", c.pakLang}});
    ASSERT_TRUE(findWindow(process));
    EXPECT_EQ(pakw_test::windowText(window_), texts.title);
    EXPECT_EQ(pakw_test::columnTitles(list_), texts.columns);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 0), texts.fileMenu);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 1), texts.archiveMenu);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 0, 0), texts.openItem);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 0), texts.fileMenu);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 1), texts.archiveMenu);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 0, 0), texts.openItem);
    closeAndWait(process);
  }
}

// ---- The menus and the icon ------------------------------------------------------

// The tests' hooks are the tests' only: as it ships (PAKW_TEST_HOOKS unset)
// pakw answers no question about its menu from another process.
TEST_F(PakwTest, AnswersTheTestsMenuQuestionsOnlyWhenAsked) {
  PakwProcess process(pakwProgram(), L"", work_, {{L"PAKW_TEST_HOOKS", L""}});
  ASSERT_TRUE(findWindow(process));
  EXPECT_EQ(pakw_test::shownMenuText(window_, 0), L"");
  EXPECT_FALSE(pakw_test::shownMenuEnabled(window_, 0, 0));
  closeAndWait(process);
}

// In each popup of each language no two items share an access key, so a
// key press chooses one item.
TEST_F(PakwTest, EachMenuItemHasItsOwnAccessKey) {
  for (const Texts* texts : {&kEnglish, &kJapanese}) {
    for (int popup = 0; popup < 2; ++popup) {
      std::vector<wchar_t> keys;
      for (int item = 0; item < 16; ++item) {
        const std::wstring text = pakw_test::menuText(pakwProgram(), texts->language, popup, item);
        const size_t amp = text.find(L'&');
        if (amp == std::wstring::npos || amp + 1 >= text.size()) continue;
        const wchar_t key = static_cast<wchar_t>(towupper(text[amp + 1]));
        SCOPED_TRACE(pakw_test::utf8(text));
        EXPECT_EQ(std::find(keys.begin(), keys.end(), key), keys.end());
        keys.push_back(key);
      }
      EXPECT_GE(keys.size(), 4u);
    }
  }
}

// Extract selected is offered only with rows selected.
TEST_F(PakwTest, ExtractSelectedNeedsASelection) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(showsGameData(process));
  // The Archive menu: Extract all, Extract selected.
  EXPECT_TRUE(pakw_test::shownMenuEnabled(window_, 1, 0));
  EXPECT_FALSE(pakw_test::shownMenuEnabled(window_, 1, 1));
  ASSERT_TRUE(pakw_test::selectRows(list_, {3}));
  EXPECT_TRUE(pakw_test::shownMenuEnabled(window_, 1, 1));
  closeAndWait(process);
}

// pakw.exe carries its icon, which Explorer shows for the program (the
// window takes the same one for its caption).
TEST_F(PakwTest, HasItsOwnIcon) {
  HMODULE module =
      LoadLibraryExW(pakwProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  // The first icon group (RT_GROUP_ICON, 14), with an image of each size
  // Explorer asks for.
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr);
  for (int size : {16, 32, 48}) {
    HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0);
    EXPECT_NE(icon, nullptr) << size;
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
  FreeLibrary(module);
}

// The gap between the folders and the list is a splitter: dragged, it
// gives the tree the width the pointer leaves it; the list takes the rest.
TEST_F(PakwTest, TheSplitterSharesTheWidth) {
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  HWND tree = GetDlgItem(window_, 1000);
  auto rectOf = [&](HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  ASSERT_TRUE(pakw_test::waitUntil([&] { return rectOf(tree).right > 0; }, kTimeout));
  const RECT before = rectOf(tree);
  const int y = (before.top + before.bottom) / 2;
  const int gap = before.right + 2;
  // The pointer itself goes along: while the splitter holds the mouse,
  // the system sends the window where the pointer really is.
  auto pointerAt = [&](int x) {
    POINT point = {x, y};
    ClientToScreen(window_, &point);
    SetCursorPos(point.x, point.y);
  };
  pointerAt(gap);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(gap, y));
  pointerAt(gap + 120);
  SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(gap + 120, y));
  SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(gap + 120, y));
  const RECT after = rectOf(tree);
  EXPECT_EQ(after.right, gap + 120);
  EXPECT_GT(rectOf(list_).left, after.right);
  // Elsewhere a click moves nothing.
  pointerAt(5);
  SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
  pointerAt(300);
  SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, y));
  SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(300, y));
  EXPECT_EQ(rectOf(tree).right, after.right);
  closeAndWait(process);
}

// The list fits the window as Explorer's does: a name cut at its column's
// edge shows whole in a tip, the columns together fill the list's width
// whatever the window's (the name column takes the change, so no
// horizontal scroll bar appears), and the window cannot be made smaller
// than the size it asks for.
TEST_F(PakwTest, TheListFitsTheWindow) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(showsGameData(process));
  const auto extended = static_cast<DWORD>(SendMessageW(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_NE(extended & LVS_EX_LABELTIP, 0u);

  HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  ASSERT_EQ(columns, 4);
  auto widthOf = [&](int column) { return static_cast<int>(SendMessageW(list_, LVM_GETCOLUMNWIDTH, column, 0)); };
  auto listWidth = [&] {
    RECT inside;
    GetClientRect(list_, &inside);
    return static_cast<int>(inside.right);
  };
  std::vector<int> othersBefore;
  for (int i = 1; i < columns; ++i) othersBefore.push_back(widthOf(i));
  int lastName = 0;
  int lastList = 0;
  // Wider, then narrower than pakw starts (800 by 560 at 96 dots per inch),
  // both with room for every column.
  for (int width : {1100, 720}) {
    SCOPED_TRACE(width);
    SetWindowPos(window_, nullptr, 0, 0, width, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int sum = 0;
    for (int i = 0; i < columns; ++i) sum += widthOf(i);
    EXPECT_NEAR(sum, listWidth(), 2);
    EXPECT_EQ(GetWindowLongW(list_, GWL_STYLE) & WS_HSCROLL, 0);
    for (int i = 1; i < columns; ++i) EXPECT_EQ(widthOf(i), othersBefore[static_cast<size_t>(i - 1)]) << i;
    if (lastList != 0) {
      EXPECT_EQ(lastName - widthOf(0), lastList - listWidth());
    }
    lastName = widthOf(0);
    lastList = listWidth();
  }
  EXPECT_GT(lastName, 0);

  // The window stops at its least size (at its dots per inch), which
  // still leaves every column room: no scroll bar sideways even there.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  SetWindowPos(window_, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT small = {};
  GetWindowRect(window_, &small);
  EXPECT_GE(small.right - small.left, MulDiv(420, dpi, 96));
  EXPECT_LT(small.right - small.left, 720);
  EXPECT_GE(small.bottom - small.top, MulDiv(260, dpi, 96));
  int sum = 0;
  for (int i = 0; i < columns; ++i) sum += widthOf(i);
  EXPECT_NEAR(sum, listWidth(), 2);
  EXPECT_EQ(GetWindowLongW(list_, GWL_STYLE) & WS_HSCROLL, 0);
  closeAndWait(process);
  // Back to the size every other test starts at.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\OCGame\\pakw", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, L"WindowPlacement");
    RegCloseKey(key);
  }
}

// `pakw --associate`: .pak files open in pakw from Explorer for this user,
// with the extract verb; another program's .pak stays its own (pakw is then
// among its "Open with" programs); `--unassociate` takes back exactly that.
TEST_F(PakwTest, AssociatesPakFilesForTheUser) {
  // The runs under each language share the prefix's registry.
  HANDLE lock = CreateMutexW(nullptr, FALSE, L"OCGamePakwAssociationTest");
  ASSERT_NE(lock, nullptr);
  WaitForSingleObject(lock, 60000);
  auto value = [](const wchar_t* path, const wchar_t* name) {
    wchar_t text[512];
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
      return std::wstring(L"(none)");
    }
    return std::wstring(text);
  };
  auto run = [&](const std::wstring& arguments) {
    PakwProcess process(pakwProgram(), arguments, work_);
    EXPECT_NE(answer(process, expected().title, IDOK).find(L".pak"), std::wstring::npos);
    EXPECT_EQ(process.waitForExit(kTimeout), std::optional<DWORD>(0));
  };
  const wchar_t* extension = L"Software\\Classes\\.pak";
  const std::wstring program = quoted(pakwProgram());
  for (const std::wstring& before : {std::wstring(L"(none)"), std::wstring(L"Other.Archive")}) {
    SCOPED_TRACE(pakw_test::utf8(before));
    RegDeleteTreeW(HKEY_CURRENT_USER, extension);
    if (before != L"(none)") {
      RegSetKeyValueW(HKEY_CURRENT_USER, extension, nullptr, REG_SZ, before.c_str(),
                      static_cast<DWORD>((before.size() + 1) * sizeof(wchar_t)));
    }
    run(L"--associate");
    EXPECT_EQ(value(extension, nullptr), before == L"(none)" ? L"OCGame.PakArchive" : before);
    EXPECT_EQ(value(L"Software\\Classes\\.pak\\OpenWithProgids", L"OCGame.PakArchive"), L"");
    EXPECT_EQ(value(L"Software\\Classes\\OCGame.PakArchive\\shell\\open\\command", nullptr),
              program + L" \"%1\"");
    EXPECT_EQ(value(L"Software\\Classes\\OCGame.PakArchive\\shell\\extract\\command", nullptr),
              program + L" --extract \"%1\"");
    EXPECT_EQ(value(L"Software\\Classes\\OCGame.PakArchive\\shell\\extract", nullptr),
              windowsIsJapanese() ? L"同じ名前のフォルダーに展開" : L"Extract to a folder of its name");
    run(L"--unassociate");
    EXPECT_EQ(value(extension, nullptr), before);
    EXPECT_EQ(value(L"Software\\Classes\\OCGame.PakArchive", nullptr), L"(none)");
    EXPECT_EQ(value(L"Software\\Classes\\.pak\\OpenWithProgids", L"OCGame.PakArchive"), L"(none)");
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, extension);
  ReleaseMutex(lock);
  CloseHandle(lock);
}

// The archives opened last are offered in the File menu, newest first, and
// one chosen there opens again.
TEST_F(PakwTest, OffersTheArchivesOpenedLast) {
  writeGameData(work_ + L"\\data");
  const std::wstring first = work_ + L"\\first.pak";
  const std::wstring second = work_ + L"\\second & more.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", first), 0);
  writeFile(work_ + L"\\one\\a.txt", "a");
  ASSERT_EQ(packWithTool(work_ + L"\\one", second), 0);
  for (const std::wstring& archive : {first, second}) {
    PakwProcess process(pakwProgram(), quoted(archive), work_);
    ASSERT_TRUE(findWindow(process));
    ASSERT_TRUE(waitForRows(archive == first ? 37 : 1));
    closeAndWait(process);
  }
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  // Opening the menu makes its items; then they are read.
  pakw_test::shownMenuEnabled(window_, 0, 0);
  std::vector<std::wstring> recent;
  for (int item = 0; item < 24; ++item) {
    const std::wstring text = pakw_test::shownMenuText(window_, 0, item);
    if (text.size() > 3 && text[0] == L'&' && text[2] == L' ') recent.push_back(text);
  }
  ASSERT_GE(recent.size(), 2u);
  EXPECT_EQ(recent[0], L"&1 " + work_ + L"\\second && more.pak");
  EXPECT_EQ(recent[1], L"&2 " + first);
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40101, 0), 0);
  EXPECT_TRUE(waitForRows(kGameDataFiles));
  EXPECT_EQ(pakw_test::windowText(window_), L"first.pak - " + expected().title);
  closeAndWait(process);
}

}  // namespace
}  // namespace pakw_e2e
