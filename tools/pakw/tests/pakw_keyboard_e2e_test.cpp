// pakw.exe driven by the keyboard alone, as a person who does not use a
// mouse drives it: keys go through the system's input to the window in
// front (SendInput), never as messages to a control chosen by the test.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

using pakw_test::focusOf;
using pakw_test::pressKey;

std::vector<int> selectedRows(HWND list) {
  std::vector<int> rows;
  for (int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       row >= 0; row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) {
    rows.push_back(row);
  }
  return rows;
}

// Focus starts in the list; Tab, Shift+Tab and F6 go round the tree, the
// filter box and the list; typing selects a row by its name; Enter
// extracts it; after each dialog the focus is where it was.
TEST_F(PakwTest, KeyboardAloneExtractsAJapaneseNamedEntry) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(showsGameData(process));
  HWND tree = GetDlgItem(window_, 1000);
  HWND filter = GetDlgItem(window_, 1003);
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return focusOf(window_) == list_; }, kTimeout));

  struct Step {
    WORD key;
    unsigned modifiers;
    HWND focus;  // after it
  };
  const Step steps[] = {{VK_TAB, pakw_test::kNoModifier, tree},    {VK_TAB, pakw_test::kNoModifier, filter},
                        {VK_TAB, pakw_test::kNoModifier, list_},   {VK_TAB, pakw_test::kShift, filter},
                        {VK_TAB, pakw_test::kShift, tree},         {VK_F6, pakw_test::kNoModifier, filter},
                        {VK_F6, pakw_test::kNoModifier, list_},    {VK_F6, pakw_test::kShift, filter},
                        {VK_F6, pakw_test::kNoModifier, list_}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(pressKey(window_, step.key, step.modifiers));
    EXPECT_EQ(focusOf(window_), step.focus);
  }

  // Ctrl+A selects every row.
  ASSERT_TRUE(pressKey(window_, 'A', pakw_test::kControl));
  EXPECT_EQ(selectedRows(list_).size(), 37u);
  // Typing a name selects its row alone.
  ASSERT_TRUE(pakw_test::typeText(window_, L"画像\\立ち絵2"));
  ASSERT_TRUE(pakw_test::waitUntil([&] { return selectedRows(list_).size() == 1; }, kTimeout));
  const int row = selectedRows(list_).front();
  EXPECT_EQ(pakw_test::listRows(list_, 1)[static_cast<size_t>(row)][0], L"画像\\立ち絵2.txt");

  // Enter: Extract selected, into the folder chosen in the picker.
  ASSERT_TRUE(pressKey(window_, VK_RETURN));
  HWND picker = pakw_test::waitForDialog(process.id(), expected().extractTo, kTimeout);
  ASSERT_NE(picker, nullptr);
  const std::wstring out = work_ + L"\\out";
  makeFolders(out);
  ASSERT_TRUE(pakw_test::choosePath(picker, out));
  HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(pakw_test::itemText(report, kHeadline),
            windowsIsJapanese() ? L"1 個の項目を " + out + L" に展開しました。" : L"1 entries extracted to " + out + L".");
  // Enter closes the report too; the focus is back in the list.
  ASSERT_TRUE(pressKey(report, VK_RETURN));
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  EXPECT_TRUE(pakw_test::waitUntil([&] { return focusOf(window_) == list_; }, kTimeout));
  EXPECT_EQ(pakw_test::folderNames(out), std::vector<std::wstring>{L"画像"});
  EXPECT_EQ(readFile(out + L"\\画像\\立ち絵2.txt"), textOf(102, 300));
  closeAndWait(process);
}

// The list's menu from the keyboard (Shift+F10) with the Archive menu's
// items, Ctrl+C for the names of the rows chosen, Alt+Enter for an
// entry's properties, F5 to read the archive again after it changed on
// disk.
TEST_F(PakwTest, KeyboardMenuCopyAndReload) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(showsGameData(process));
  EXPECT_TRUE(pakw_test::waitUntil([&] { return focusOf(window_) == list_; }, kTimeout));

  // Rows 30 and 31: movie.bin, readme.txt.
  ASSERT_TRUE(pakw_test::selectRows(list_, {30, 31}));
  ASSERT_TRUE(pressKey(window_, 'C', pakw_test::kControl));
  std::wstring copied;
  ASSERT_TRUE(pakw_test::waitUntil(
      [&] {
        if (!OpenClipboard(nullptr)) return false;
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (data != nullptr) copied = static_cast<const wchar_t*>(GlobalLock(data));
        if (data != nullptr) GlobalUnlock(data);
        CloseClipboard();
        return !copied.empty();
      },
      kTimeout));
  EXPECT_EQ(copied, L"movie.bin\r\nreadme.txt\r\n");

  // Alt+Enter: the focused entry's properties (readme.txt, the last one
  // selected).
  ASSERT_TRUE(pakw_test::selectRows(list_, {31}));
  ASSERT_TRUE(pressKey(window_, VK_RETURN, pakw_test::kAlt));
  HWND properties = pakw_test::waitForDialog(process.id(), windowsIsJapanese() ? L"プロパティ" : L"Properties", kTimeout);
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(pakw_test::itemText(properties, kHeadline), L"readme.txt");
  const std::wstring facts = withoutCarriageReturns(pakw_test::itemText(properties, kDetails));
  EXPECT_EQ(facts, windowsIsJapanese() ? L"索引のエントリ 31\nサイズ: 9 バイト\n格納: 9 バイト、圧縮 なし\n格納されている名前 "
                                         L"(コードページ 932): 72 65 61 64 6D 65 2E 74 78 74"
                                       : L"Entry 31 of the index\nSize: 9 bytes\nStored: 9 bytes, No\nName as stored (code "
                                         L"page 932): 72 65 61 64 6D 65 2E 74 78 74");
  ASSERT_TRUE(pressKey(properties, VK_ESCAPE));
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  ASSERT_TRUE(pakw_test::selectRows(list_, {30, 31}));

  // Shift+F10, then the access key of Extract selected.
  ASSERT_TRUE(pressKey(window_, VK_F10, pakw_test::kShift));
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::topWindowOf(process.id(), L"#32768") != nullptr; }, kTimeout));
  ASSERT_TRUE(pressKey(window_, windowsIsJapanese() ? 'L' : 'S'));
  HWND picker = pakw_test::waitForDialog(process.id(), expected().extractTo, kTimeout);
  ASSERT_NE(picker, nullptr);
  pakw_test::press(picker, IDCANCEL);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));

  // The archive changes on disk: F5 shows it as it is now.
  writeFile(work_ + L"\\small\\one.txt", "one");
  ASSERT_EQ(packWithTool(work_ + L"\\small", archive), 0);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return focusOf(window_) == list_; }, kTimeout));
  ASSERT_TRUE(pressKey(window_, VK_F5));
  EXPECT_TRUE(waitForRows(1));
  closeAndWait(process);
}

// The window comes back at the size it was closed at.
TEST_F(PakwTest, RemembersItsSize) {
  RECT first = {};
  {
    PakwProcess process(pakwProgram(), L"", work_);
    ASSERT_TRUE(findWindow(process));
    SetWindowPos(window_, nullptr, 40, 30, 700, 500, SWP_NOZORDER);
    ASSERT_TRUE(pakw_test::waitUntil(
        [&] {
          GetWindowRect(window_, &first);
          return first.right - first.left == 700;
        },
        kTimeout));
    closeAndWait(process);
  }
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  RECT again = {};
  GetWindowRect(window_, &again);
  EXPECT_EQ(again.right - again.left, 700);
  EXPECT_EQ(again.bottom - again.top, 500);
  closeAndWait(process);
  // Back to the size every other test starts at.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\OCGame\\pakw", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, L"WindowPlacement");
    RegCloseKey(key);
  }
}

}  // namespace
}  // namespace pakw_e2e
