// Finds the message boxes a process shows, reads them and answers them, the
// way a user would: from outside the process, through the window system.
//
// A message box is a top-level window of class "#32770"; its text is the
// static control with id 0xFFFF and its buttons carry the answers' ids
// (IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct HWND__;

namespace e2e {

struct MessageBoxInfo {
  HWND__* window = nullptr;
  // As a person sees them: read with GetWindowTextW (GetWindowTextA would
  // convert back with the same ANSI code page a wrong `A` call used, and
  // hide the fault).
  std::wstring caption;
  std::wstring text;
  std::vector<int> buttons;  // ids of the answer buttons it has, ascending
};

// The UTF-16 reading of code page 932 text (the test's literals), to
// compare with what a window shows.
std::wstring wideFrom932(const std::string& text);
// UTF-8, for a test's failure messages.
std::string utf8(const std::wstring& text);

// The visible message boxes that process `processId` has open now.
std::vector<MessageBoxInfo> messageBoxesOf(uint32_t processId);

// Reads one box.
MessageBoxInfo readMessageBox(HWND__* window);

// Presses the button `id` of `box` (as a click would). False when the box
// has no such button.
bool pressButton(HWND__* box, int id);

}  // namespace e2e
