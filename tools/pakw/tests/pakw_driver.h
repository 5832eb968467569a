// Drives pakw.exe from outside, as a person would: starts it with a command
// line, finds its window, reads what its controls show and answers its
// dialogs. Reading another process's list view or header needs the text
// buffer in that process: it is allocated there (VirtualAllocEx) and read
// back (ReadProcessMemory), so what is read is what the control shows.
// Every wait has a timeout; a process still running at the end is ended.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pakw_test {

class PakwProcess {
 public:
  // Starts `program` with `arguments` (appended after its quoted name) in
  // `directory`, with the environment variables `environment` (name, value;
  // an empty value removes it) changed for it. Check started(). pakw's
  // test hooks (PAKW_TEST_HOOKS, test_hooks.h) are "menu" unless
  // `environment` sets them.
  PakwProcess(const std::wstring& program, const std::wstring& arguments, const std::wstring& directory,
              const std::vector<std::pair<std::wstring, std::wstring>>& environment = {});
  ~PakwProcess();
  PakwProcess(const PakwProcess&) = delete;
  PakwProcess& operator=(const PakwProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD id() const { return id_; }
  bool running() const;
  std::optional<DWORD> waitForExit(DWORD timeoutMs);

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// Polls `condition` until it holds or `timeoutMs` have passed.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The visible top-level window of class `className` of the process; null
// when there is none.
HWND topWindowOf(DWORD processId, const wchar_t* className);
// Its dialogs (class #32770) that are visible now.
std::vector<HWND> dialogsOf(DWORD processId);
// The first of them whose caption is `caption` (within the timeout).
HWND waitForDialog(DWORD processId, const std::wstring& caption, DWORD timeoutMs);

std::wstring windowText(HWND window);
// The text of control `id` of a dialog (a message box's text is 0xFFFF).
std::wstring itemText(HWND dialog, int id);
// Presses button `id` of `dialog`, as a click does.
bool press(HWND dialog, int id);

// The menu of pakw.exe's resources in `language`: the menu bar's item at
// `position`, or item `item` of its popup.
std::wstring menuText(const std::wstring& program, LANGID language, int position, int item = -1);
// The same item of the menu the window shows. Wine keeps a menu in the
// process that made it (GetMenuStringW from another process reads
// nothing), so the window reads it itself with GetMenuStringW and hands it
// over in a global atom (main_window.cpp).
std::wstring shownMenuText(HWND window, int position, int item = -1);
// Whether item `item` of the popup at `position` is enabled as the popup
// shows it when opened now (asked the same way).
bool shownMenuEnabled(HWND window, int position, int item);

// The list view's rows: each row's `columns` cells.
std::vector<std::vector<std::wstring>> listRows(HWND list, int columns);
// The image of a row of a list view (its first cell's), -1 when it has
// none (I_IMAGENONE and the like).
int rowImage(HWND list, int row);
// The header's column titles.
std::vector<std::wstring> columnTitles(HWND list);
// Clicks the header of column `column`.
bool clickColumn(HWND list, int column);
// Double-clicks row `row` of the list view (its label).
bool doubleClickRow(HWND list, int row);
// Selects exactly the rows `rows` of the list view, as clicks with Ctrl do.
bool selectRows(HWND list, const std::vector<int>& rows);

// Where row `row` of the list view (its label), or the tree view's item
// labelled `label` among the children of its first item, lies on the
// screen; false when there is no such row or item.
bool rowOnScreen(HWND list, int row, RECT& place);
bool treeItemOnScreen(HWND tree, const std::wstring& label, RECT& place);
// Selects that item of the tree view, as a click on it does.
bool selectTreeItem(HWND tree, const std::wstring& label);

// The mouse, through the system's input (SendInput) as a hand moves it:
// presses the left button at `from`, moves past the drag threshold and on
// to `to` in steps, and lets go there. `between` runs after each step (a
// drop target in this process serves its calls there).
bool dragWithMouse(POINT from, POINT to, const std::function<void()>& between);

// Chooses `path` in the file dialog `dialog` (a folder or file picker) by
// typing it into its name box and pressing its OK button.
bool choosePath(HWND dialog, const std::wstring& path);

// Drops `path` on `window` as Explorer does: a WM_DROPFILES whose
// DROPFILES block (the HDROP) lies in the window's process.
bool dropPath(HWND window, const std::wstring& path);

// Drops several paths at once, as a selection dragged from Explorer.
bool dropPaths(HWND window, const std::vector<std::wstring>& paths);

// The keyboard, as a person's hands use it: keys go through the system's
// input (SendInput) to the window in front, which `window` is made first.
// A key with the modifiers held; text typed as characters.
enum Modifiers : unsigned { kNoModifier = 0, kShift = 1, kControl = 2, kAlt = 4 };
bool pressKey(HWND window, WORD key, unsigned modifiers = kNoModifier);
bool typeText(HWND window, const std::wstring& text);
// The control that has the keyboard focus in the thread of `window`.
HWND focusOf(HWND window);

// The text of the status bar (its one pane).
std::wstring statusText(HWND status);

// The names in a folder (not . and ..).
std::vector<std::wstring> folderNames(const std::wstring& folder);

std::string utf8(const std::wstring& text);

}  // namespace pakw_test
