/*
 * Reads and answers the dialogs of another process through window handles. messageBoxesOf lets
 * EnumWindows call collect for the top-level windows, gathers the matching handles in a Search and
 * then reads each into a MessageBoxInfo, whose window and button ids can be passed to pressButton.
 * No state is kept between calls, so a handle is of use only while its box is open.
 */
#include "tests/e2e/dialog_helper.h"

#include <windows.h>

namespace e2e {
namespace {

constexpr int kTextControlId = 0xFFFF;

std::wstring textOf(HWND window) {
  // A longer text is cut to 1023 characters and the terminator.
  wchar_t buffer[1024];
  const int n = GetWindowTextW(window, buffer, sizeof buffer / sizeof *buffer);
  return std::wstring(buffer, n > 0 ? n : 0);
}

std::wstring convertFrom(UINT codePage, const std::string& text) {
  // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

struct Search {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // A longer class name is cut to 15 characters and so cannot equal the six of "#32770".
  char className[16];
  if (owner == search->processId && IsWindowVisible(window) &&
      GetClassNameA(window, className, sizeof className) > 0 && lstrcmpA(className, "#32770") == 0) {
    search->found.push_back(window);
  }
  // FALSE would end the enumeration at this window.
  return TRUE;
}

}  // namespace

std::wstring wideFrom932(const std::string& text) { return convertFrom(932, text); }

std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  }
  return out;
}

MessageBoxInfo readMessageBox(HWND window) {
  MessageBoxInfo box;
  box.window = window;
  box.caption = textOf(window);
  if (HWND text = GetDlgItem(window, kTextControlId)) box.text = textOf(text);
  // Counting up from 1 to 7 keeps the ids ascending: an Abort, Retry, Ignore box gives 3, 4, 5.
  for (int id = IDOK; id <= IDNO; ++id) {
    HWND button = GetDlgItem(window, id);
    if (button != nullptr && IsWindowVisible(button)) box.buttons.push_back(id);
  }
  return box;
}

std::vector<MessageBoxInfo> messageBoxesOf(uint32_t processId) {
  Search search{processId, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
  std::vector<MessageBoxInfo> boxes;
  for (HWND window : search.found) boxes.push_back(readMessageBox(window));
  return boxes;
}

bool pressButton(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (button == nullptr) return false;
  // Posted, not sent, so the call does not wait for the box to close. True means only that the
  // message was queued.
  return PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

}  // namespace e2e
