/*
 * Drives a pakw process from outside for tests: starts it, finds its windows by process id, reads
 * its controls and gives it input. Control messages whose structures Windows does not carry
 * between processes go through RemoteBlock: the structure is written into pakw's memory, the
 * message is sent with that address, and the answer is read back. Some input is posted or sent
 * straight to a window; dragWithMouse, pressKey and typeText use the system's input, and the keys
 * need the window in front. Waiting is done by polling, without serving this thread's messages.
 */
#include "tools/pakw/tests/pakw_driver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

namespace pakw_test {

namespace {

constexpr DWORD kPollMilliseconds = 20;

// A block of memory in another process, freed when it goes.
class RemoteBlock {
 public:
  // Opens the process that owns the window and commits `size` bytes there. If either step fails
  // address_ stays null, so callers ask ok() before using the block.
  RemoteBlock(HWND window, size_t size) : size_(size) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process_ != nullptr) {
      address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
  }
  // The memory goes before the handle, since freeing it needs the handle. MEM_RELEASE requires a
  // size of 0 and frees the whole reservation.
  ~RemoteBlock() {
    if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_ != nullptr) CloseHandle(process_);
  }
  // A copy would free the same remote memory and close the same handle a second time.
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  bool ok() const { return address_ != nullptr; }
  // The address holds only in the other process: it may go into messages and structures meant for
  // that process, but must not be dereferenced here.
  char* at(size_t offset) const { return static_cast<char*>(address_) + offset; }
  // Offsets and sizes are in bytes; the caller keeps their sum within the block.
  bool write(size_t offset, const void* data, size_t size) const {
    return WriteProcessMemory(process_, at(offset), data, size, nullptr) != 0;
  }
  bool read(size_t offset, void* data, size_t size) const {
    return ReadProcessMemory(process_, at(offset), data, size, nullptr) != 0;
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  size_t size_;
};

// Counted in wchar_t with the NUL, so at most 1023 characters of a text are read.
constexpr int kTextRoom = 1024;

// Handed to collect through the LPARAM of EnumWindows, which returns only when the enumeration is
// over, so it can live on the caller's stack.
struct Search {
  DWORD processId;
  const wchar_t* className;
  std::vector<HWND> found;
};

// Takes visible windows of the process whose class matches exactly. It returns TRUE even after a
// match, because FALSE would end the enumeration and lose further windows.
BOOL CALLBACK collect(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64];
  if (owner == search->processId && IsWindowVisible(window) && GetClassNameW(window, className, 64) > 0 &&
      lstrcmpW(className, search->className) == 0) {
    search->found.push_back(window);
  }
  return TRUE;
}

// EnumWindows visits top-level windows only, so controls inside a dialog are not found here.
std::vector<HWND> windowsOf(DWORD processId, const wchar_t* className) {
  Search search{processId, className, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

PakwProcess::PakwProcess(const std::wstring& program, const std::wstring& arguments, const std::wstring& directory,
                         const std::vector<std::pair<std::wstring, std::wstring>>& asked) {
  // Its menu read from here (test_hooks.h) unless the test chose hooks.
  std::vector<std::pair<std::wstring, std::wstring>> environment = asked;
  // Hooks given by the test replace the default and are not merged with it: a test that passes
  // "step-delay-ms=200" and still wants its menu read must pass "menu,step-delay-ms=200".
  bool hooks = false;
  for (const auto& variable : asked) hooks = hooks || variable.first == L"PAKW_TEST_HOOKS";
  if (!hooks) environment.emplace_back(L"PAKW_TEST_HOOKS", L"menu");
  // The child takes this process's environment as it is at its start: set
  // the variables for it and put them back.
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  for (const auto& [name, value] : environment) {
    wchar_t old[2048];
    // A length of 0 is kept as nullopt, so a variable that was unset is removed again afterwards
    // instead of being left behind empty.
    const DWORD length = GetEnvironmentVariableW(name.c_str(), old, 2048);
    saved.emplace_back(name, length > 0 ? std::optional<std::wstring>(old) : std::nullopt);
    // An empty value asks for the variable to be absent in the child: a null pointer deletes it.
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  // The program is quoted here so that spaces in its path do not split it; the arguments are
  // appended as they are, so the caller quotes those that need it.
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line, hence the pointer to a modifiable string. The
  // null environment makes the child inherit this process's, with the variables set above.
  if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                     &startup, &info)) {
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    CloseHandle(info.hThread);
  }
  // Done whether or not the child started. The child has its own copy by now, so this does not
  // reach it.
  for (const auto& [name, value] : saved) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

// TerminateProcess only begins the end of the process; the wait gives it up to 5 seconds to be
// gone, with the files it held, before the test goes on to clean up.
PakwProcess::~PakwProcess() {
  if (process_ == nullptr) return;
  if (running()) {
    TerminateProcess(process_, 0xDEAD);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

// A wait of 0 ms only looks at the state: a process handle is signalled once the process has
// ended, so a timeout means it still runs.
bool PakwProcess::running() const { return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// Gives nullopt both when there is no process and when the time runs out; the process is not ended
// in that case. Once it has exited, asking again gives the same code.
std::optional<DWORD> PakwProcess::waitForExit(DWORD timeoutMs) {
  if (process_ == nullptr || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

// The condition is tested before the deadline, so it runs at least once even with a timeout of 0.
// The thread sleeps between tests and handles no messages: a test whose own window is called by
// pakw, as a drop target is, must wait with a loop that dispatches messages instead.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMilliseconds);
  }
}

// When several windows match, the first one enumerated is taken; null when there is none.
HWND topWindowOf(DWORD processId, const wchar_t* className) {
  const std::vector<HWND> found = windowsOf(processId, className);
  return found.empty() ? nullptr : found.front();
}

// #32770 is the window class of the system's dialogs, message boxes among them.
std::vector<HWND> dialogsOf(DWORD processId) { return windowsOf(processId, L"#32770"); }

// The caption must match in full. Null after the timeout, so callers check the result before they
// use the dialog.
HWND waitForDialog(DWORD processId, const std::wstring& caption, DWORD timeoutMs) {
  HWND found = nullptr;
  waitUntil(
      [&] {
        for (HWND dialog : dialogsOf(processId)) {
          if (windowText(dialog) == caption) {
            found = dialog;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

// For a window of another process this reads the caption the system keeps, without a message to
// that process, so it does not block when pakw is busy. Longer texts are cut at 4095 characters.
std::wstring windowText(HWND window) {
  wchar_t buffer[4096];
  const int n = GetWindowTextW(window, buffer, 4096);
  return std::wstring(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::wstring itemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) return {};
  // Asked of the control itself: GetWindowTextW of another process's window
  // reads only the text the window system keeps, which an edit control
  // never sets.
  std::wstring text(8192, L'\0');
  DWORD_PTR length = 0;
  // WM_GETTEXT is carried between processes by the system, so a local buffer serves and no
  // RemoteBlock is needed. The answer is the length without the NUL, to which the text is then
  // cut.
  if (!SendMessageTimeoutW(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 5000,
                           &length)) {
    return {};
  }
  text.resize(length);
  return text;
}

// Posts the command a click would send, so the call returns before the dialog handles it; a
// handler that opens another modal dialog does not block the test. True means only that the
// message was queued, and the button's enabled state is not looked at.
bool press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button == nullptr) return false;
  return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

// Reads the menu from the program's resources, not from a running window. Positions count from 0:
// position 0 with item 2 is the third item of the first menu, and a negative item gives the title
// of the menu itself.
std::wstring menuText(const std::wstring& program, LANGID language, int position, int item) {
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return L"(pakw.exe not loaded)";
  std::wstring text;
  // The main menu's id in resource_ids.h.
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(100), language);
  // Each step passes a null on to the next, so a menu missing in this language ends as an empty
  // text.
  HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(module, found);
  HMENU menu = loaded == nullptr ? nullptr : LoadMenuIndirectW(LockResource(loaded));
  if (menu != nullptr) {
    HMENU from = item < 0 ? menu : GetSubMenu(menu, position);
    wchar_t buffer[256];
    const int n = GetMenuStringW(from, static_cast<UINT>(item < 0 ? position : item), buffer, 256, MF_BYPOSITION);
    text.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    // DestroyMenu takes the submenus with it, so `from` needs no release of its own.
    DestroyMenu(menu);
  }
  FreeLibrary(module);
  return text;
}

// Asks the running window for the text. The item travels as item + 1 in the high word, so that -1,
// the menu's title, becomes 0: position 2, item 3 is sent as (2, 4). The answer comes as a global
// atom, which both processes can read, and 0 means there is none.
std::wstring shownMenuText(HWND window, int position, int item) {
  // Registering the same string gives the same message number in both processes.
  static const UINT message = RegisterWindowMessageW(L"OCGamePakw.MenuText");
  DWORD_PTR atom = 0;
  if (!SendMessageTimeoutW(window, message, MAKEWPARAM(position, item + 1), 0, SMTO_ABORTIFHUNG, 5000, &atom) ||
      atom == 0) {
    return {};
  }
  wchar_t text[256];
  const UINT length = GlobalGetAtomNameW(static_cast<ATOM>(atom), text, 256);
  // Deleted only after the text is read; otherwise atoms would pile up in the table the whole
  // session shares.
  GlobalDeleteAtom(static_cast<ATOM>(atom));
  return std::wstring(text, length);
}

// The answer is the menu flags plus one, which keeps 0 free for no answer. An enabled item with
// flags 0 arrives as 1 and gives 0 again; a grayed one (MF_GRAYED is 1) arrives as 2 and gives 1,
// so false. Unlike in shownMenuText, the item is sent without an offset.
bool shownMenuEnabled(HWND window, int position, int item) {
  static const UINT message = RegisterWindowMessageW(L"OCGamePakw.MenuState");
  DWORD_PTR state = 0;
  if (!SendMessageTimeoutW(window, message, MAKEWPARAM(position, item), 0, SMTO_ABORTIFHUNG, 5000, &state) ||
      state == 0) {
    return false;
  }
  return ((state - 1) & (MF_GRAYED | MF_DISABLED)) == 0;
}

std::vector<std::vector<std::wstring>> listRows(HWND list, int columns) {
  std::vector<std::vector<std::wstring>> rows;
  // One block for the whole list: the LVITEMW at its start, the text right after it.
  RemoteBlock block(list, sizeof(LVITEMW) + kTextRoom * sizeof(wchar_t));
  if (!block.ok()) return rows;
  const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::vector<std::wstring> row;
    for (int column = 0; column < columns; ++column) {
      LVITEMW item = {};
      item.mask = LVIF_TEXT;
      item.iSubItem = column;
      // The control writes through this pointer, so it must be an address in pakw. The structure
      // is laid out with this process's pointer size, so both programs must be built for the same
      // one.
      item.pszText = reinterpret_cast<LPWSTR>(block.at(sizeof(LVITEMW)));
      item.cchTextMax = kTextRoom;
      block.write(0, &item, sizeof item);
      const auto length = static_cast<size_t>(
          SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(block.at(0))));
      // The answer is the length without the NUL; the limit keeps the read inside the text's part
      // of the block.
      std::wstring text(std::min<size_t>(length, kTextRoom - 1), L'\0');
      if (!text.empty()) block.read(sizeof(LVITEMW), &text[0], text.size() * sizeof(wchar_t));
      row.push_back(text);
    }
    rows.push_back(row);
  }
  return rows;
}

// LVM_GETITEMW takes the row from the structure, not from wParam. Negative image values, which
// mean no image or one supplied on demand, all come back as -1, as failures do.
int rowImage(HWND list, int row) {
  RemoteBlock block(list, sizeof(LVITEMW));
  if (!block.ok()) return -1;
  LVITEMW item = {};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  block.write(0, &item, sizeof item);
  if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.at(0)))) return -1;
  block.read(0, &item, sizeof item);
  return item.iImage >= 0 ? item.iImage : -1;
}

std::vector<std::wstring> columnTitles(HWND list) {
  std::vector<std::wstring> titles;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // The header belongs to the same process as the list, so a block made for the list serves its
  // messages too.
  RemoteBlock block(list, sizeof(HDITEMW) + kTextRoom * sizeof(wchar_t));
  if (header == nullptr || !block.ok()) return titles;
  const auto count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = reinterpret_cast<LPWSTR>(block.at(sizeof(HDITEMW)));
    item.cchTextMax = kTextRoom;
    block.write(0, &item, sizeof item);
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(block.at(0)));
    wchar_t text[kTextRoom] = {};
    // Reads one character less than the array holds, so the last one stays zero and the text is
    // always terminated.
    block.read(sizeof(HDITEMW), text, sizeof text - sizeof(wchar_t));
    titles.emplace_back(text);
  }
  return titles;
}

// The rectangle and the mouse messages both use the header's client coordinates, so nothing is
// converted: an item from 100 to 180 across and 0 to 24 down is clicked at (140, 12). The real
// cursor does not move.
bool clickColumn(HWND list, int column) {
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  RemoteBlock block(list, sizeof(RECT));
  if (header == nullptr || !block.ok()) return false;
  if (!SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(block.at(0)))) {
    return false;
  }
  RECT rect = {};
  block.read(0, &rect, sizeof rect);
  const LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  SendMessageW(header, WM_MOUSEMOVE, 0, point);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(header, WM_LBUTTONUP, 0, point);
  return true;
}

// Sends what Windows delivers for a double click: down, up, double click, up. The row is not
// scrolled into view, so it should be one that shows.
bool doubleClickRow(HWND list, int row) {
  RemoteBlock block(list, sizeof(RECT));
  if (!block.ok()) return false;
  RECT rect = {};
  // LVM_GETITEMRECT reads the wanted part of the row from `left` before it overwrites the
  // rectangle.
  rect.left = LVIR_LABEL;
  block.write(0, &rect, sizeof rect);
  if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.at(0)))) return false;
  block.read(0, &rect, sizeof rect);
  const LPARAM point = MAKELPARAM(rect.left + 8, (rect.top + rect.bottom) / 2);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(list, WM_LBUTTONUP, 0, point);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  SendMessageW(list, WM_LBUTTONUP, 0, point);
  return true;
}

bool selectRows(HWND list, const std::vector<int>& rows) {
  RemoteBlock block(list, sizeof(LVITEMW));
  if (!block.ok()) return false;
  auto setState = [&](int row, UINT state) {
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = state;
    block.write(0, &item, sizeof item);
    return SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.at(0))) != 0;
  };
  // Row -1 stands for all rows: this clears the old selection and focus first, so only the rows
  // asked for end up selected.
  bool ok = setState(-1, 0);
  // setState stands before `&& ok`, so the remaining rows are still set after one has failed. The
  // focus ends on the last row given.
  for (int row : rows) ok = setState(row, LVIS_SELECTED | LVIS_FOCUSED) && ok;
  return ok;
}

bool rowOnScreen(HWND list, int row, RECT& place) {
  RemoteBlock block(list, sizeof(RECT));
  if (!block.ok()) return false;
  RECT rect = {};
  rect.left = LVIR_LABEL;
  block.write(0, &rect, sizeof rect);
  if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.at(0)))) return false;
  block.read(0, &place, sizeof place);
  // Converts both corners from the list's client area to the screen, where dragWithMouse needs
  // them; the RECT is passed as two POINTs.
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&place), 2);
  return true;
}

namespace {

// The item labelled `label` among the children of the tree view's first
// item; 0 when there is none.
LPARAM treeChild(HWND tree, const std::wstring& label) {
  RemoteBlock block(tree, sizeof(TVITEMW) + kTextRoom * sizeof(wchar_t));
  if (!block.ok()) return 0;
  const auto next = [&](LPARAM item, WPARAM how) {
    return static_cast<LPARAM>(SendMessageW(tree, TVM_GETNEXTITEM, how, item));
  };
  const LPARAM root = next(0, TVGN_ROOT);
  // Only direct children of the first root are searched. An empty tree has no root and the loop
  // does not start; an item that cannot be read is skipped, since `continue` still moves on to the
  // next.
  for (LPARAM item = root != 0 ? next(root, TVGN_CHILD) : 0; item != 0; item = next(item, TVGN_NEXT)) {
    TVITEMW asked = {};
    asked.mask = TVIF_TEXT | TVIF_HANDLE;
    asked.hItem = reinterpret_cast<HTREEITEM>(item);
    asked.pszText = reinterpret_cast<LPWSTR>(block.at(sizeof(TVITEMW)));
    asked.cchTextMax = kTextRoom;
    block.write(0, &asked, sizeof asked);
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.at(0)))) continue;
    wchar_t text[kTextRoom] = {};
    block.read(sizeof(TVITEMW), text, sizeof text - sizeof(wchar_t));
    // The block is reused, so the end of a longer earlier label may follow the NUL; the comparison
    // stops at the NUL.
    if (label == text) return item;
  }
  return 0;
}

}  // namespace

bool treeItemOnScreen(HWND tree, const std::wstring& label, RECT& place) {
  const LPARAM item = treeChild(tree, label);
  RemoteBlock block(tree, sizeof(RECT));
  if (item == 0 || !block.ok()) return false;
  // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
  RECT rect = {};
  std::memcpy(&rect, &item, sizeof item);
  block.write(0, &rect, sizeof rect);
  // TRUE asks for the rectangle of the label alone, not of the whole line, so a press near its
  // left edge hits the text. The call fails for an item hidden under a collapsed parent.
  if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block.at(0)))) return false;
  block.read(0, &place, sizeof place);
  MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&place), 2);
  return true;
}

// Setting the caret item makes the tree view notify its parent as a click on the item would, so
// pakw reacts as it does to a user's choice.
bool selectTreeItem(HWND tree, const std::wstring& label) {
  const LPARAM item = treeChild(tree, label);
  return item != 0 && SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, item) != 0;
}

namespace {

INPUT mouseInput(POINT at, DWORD flags) {
  // Absolute places run 0-65535 over the primary screen.
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // On a screen 1920 wide, x = 960 becomes 32768. MulDiv keeps the product in 64 bits, so it does
  // not overflow.
  input.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN));
  // Each event carries its own place, so a button goes down or up there wherever the cursor was
  // before.
  input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
  return input;
}

}  // namespace

// `between` runs after each event sent. When the drop target is a window of this process it must
// dispatch messages, because the drag's calls into the target arrive through them.
bool dragWithMouse(POINT from, POINT to, const std::function<void()>& between) {
  const auto send = [&](POINT at, DWORD flags) {
    INPUT input = mouseInput(at, flags);
    const bool ok = SendInput(1, &input, sizeof input) == 1;
    if (between) between();
    return ok;
  };
  bool ok = send(from, 0) && send(from, MOUSEEVENTF_LEFTDOWN);
  // Past the threshold (SM_CXDRAG) a few pixels at a time, then on.
  const int threshold = GetSystemMetrics(SM_CXDRAG) + 2;
  for (int step = 1; step <= 3 && ok; ++step) ok = send({from.x + step * threshold, from.y}, 0);
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps && ok; ++step) {
    // Multiplying before dividing makes the last step land exactly on `to`: from x = 100 to 840
    // the first step is at 192 and the eighth at 840.
    ok = send({from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps}, 0);
  }
  // The release stands before `&& ok` so that it is sent even after a failed step; otherwise the
  // button would stay down for whatever runs next.
  return send(to, MOUSEEVENTF_LEFTUP) && ok;
}

bool choosePath(HWND dialog, const std::wstring& path) {
  // The name box of the common file dialogs (edt1 of dlgs.h: 0x480).
  HWND name = GetDlgItem(dialog, 0x480);
  if (name == nullptr) return false;
  DWORD_PTR result = 0;
  // Sent, not posted, so the box has the path before the button's command is queued. The system
  // carries WM_SETTEXT's string to the other process.
  SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, 5000, &result);
  return press(dialog, IDOK);
}

bool dropPath(HWND window, const std::wstring& path) { return dropPaths(window, {path}); }

// Imitates the older WM_DROPFILES drop without mouse or OLE. True means the message was queued,
// not that pakw has handled it.
bool dropPaths(HWND window, const std::vector<std::wstring>& paths) {
  // An HDROP is a global memory handle; memory of fixed place is its own
  // handle, which is what a block at a page's start is to GlobalLock. The
  // block stays for the receiver to free (DragFinish). The names follow
  // the header one after the other, each with its NUL, and a NUL ends them.
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
  if (process == nullptr) return false;
  std::wstring names;
  for (const std::wstring& path : paths) names += path + L'\0';
  // The paths "a" and "bc" become a, NUL, b, c, NUL, NUL: six wchar_t.
  names += L'\0';
  std::vector<char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t), 0);
  auto* files = reinterpret_cast<DROPFILES*>(block.data());
  // An offset from the start of the block, not a pointer, so it holds in the other process as
  // well.
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(block.data() + sizeof(DROPFILES)));
  // Not a RemoteBlock, whose destructor would free the memory before the posted message is
  // handled.
  void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  const bool ok = remote != nullptr && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr) &&
                  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
  CloseHandle(process);
  return ok;
}

namespace {

INPUT keyInput(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// The window in front, its thread's input the system's; the keys then go
// where its focus is.
bool toFront(HWND window) {
  // The foreground window is a top-level one, while callers may pass a control inside it.
  HWND top = GetAncestor(window, GA_ROOT);
  if (GetForegroundWindow() != top) SetForegroundWindow(top);
  // Activating a window of another process takes effect later, and keys sent too early would go to
  // the window still in front.
  return waitUntil([&] { return GetForegroundWindow() == top; }, 5000);
}

// Until the window's thread has taken what was sent.
void settle(HWND window) {
  DWORD_PTR result = 0;
  // WM_NULL does nothing, but its reply shows that the thread is handling messages. Sent messages
  // are taken ahead of queued input, so one reply does not prove the keys were read; hence the
  // pause and the second round.
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
  Sleep(50);
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
}

}  // namespace

// The bits of `modifiers` follow held[]: 1 is Shift, 2 Ctrl, 4 Alt. With 3 the order is Shift
// down, Ctrl down, key down, key up, Ctrl up, Shift up. They go in one SendInput call, so no other
// input comes between them.
bool pressKey(HWND window, WORD key, unsigned modifiers) {
  if (!toFront(window)) return false;
  std::vector<INPUT> inputs;
  const WORD held[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  for (int i = 0; i < 3; ++i) {
    if (modifiers & (1u << i)) inputs.push_back(keyInput(held[i], false));
  }
  inputs.push_back(keyInput(key, false));
  inputs.push_back(keyInput(key, true));
  for (int i = 2; i >= 0; --i) {
    if (modifiers & (1u << i)) inputs.push_back(keyInput(held[i], true));
  }
  const bool ok = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
  settle(window);
  return ok;
}

bool typeText(HWND window, const std::wstring& text) {
  if (!toFront(window)) return false;
  std::vector<INPUT> inputs;
  for (wchar_t c : text) {
    for (bool up : {false, true}) {
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      // With KEYEVENTF_UNICODE the scan code carries the UTF-16 unit itself, so the result does
      // not depend on the keyboard layout.
      input.ki.wScan = c;
      input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
  }
  const bool ok = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
  settle(window);
  return ok;
}

// GetFocus knows only the calling thread's queue; this asks about the thread that owns the window.
// Null also when that thread has no focus.
HWND focusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

std::wstring statusText(HWND status) {
  RemoteBlock block(status, kTextRoom * sizeof(wchar_t));
  if (!block.ok()) return {};
  const LRESULT result = SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(block.at(0)));
  // The low word of the answer is the length; the high word tells how the text is drawn and is
  // left out.
  std::wstring text(std::min<size_t>(LOWORD(result), kTextRoom - 1), L'\0');
  if (!text.empty()) block.read(0, &text[0], text.size() * sizeof(wchar_t));
  return text;
}

// Lists files and folders of one level. A missing folder gives an empty list just as an empty one
// does. The names are sorted because the order of the search depends on the file system.
std::vector<std::wstring> folderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::string utf8(const std::wstring& text) {
  // WideCharToMultiByte fails on a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures. Passing the length leaves the NUL out of the count: two kanji
  // give 6 bytes.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace pakw_test
