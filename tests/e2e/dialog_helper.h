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
  std::string caption;       // code page 932 bytes
  std::string text;          // code page 932 bytes
  std::vector<int> buttons;  // ids of the answer buttons it has, ascending
};

// The visible message boxes that process `processId` has open now.
std::vector<MessageBoxInfo> messageBoxesOf(uint32_t processId);

// Reads one box.
MessageBoxInfo readMessageBox(HWND__* window);

// Presses the button `id` of `box` (as a click would). False when the box
// has no such button.
bool pressButton(HWND__* box, int id);

}  // namespace e2e
