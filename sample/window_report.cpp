// window_report: prints the visible top-level windows of the session, other
// than its own, one per line, for tools/run-sample.sh to show what appeared
// instead of the game window:
//
//   caption "ファイルエラー" class "#32770" text "ファイル script\product.ini が開けません。"
//
// A message box's text is its static control (id 0xFFFF). Captions and
// texts are converted from the ANSI code page to UTF-8 and written for a
// person to read; control characters become escapes (\n, \xNN), so
// nothing a window holds can steer the terminal. Exits 0 when it listed at least one window, 1 when there
// was none.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kMessageBoxTextId = 0xFFFF;

std::string textOf(HWND window) {
  char buffer[2048];
  const int n = GetWindowTextA(window, buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? n : 0);
}

std::string className(HWND window) {
  char buffer[256];
  const int n = GetClassNameA(window, buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? n : 0);
}

// ANSI code page text as UTF-8 with escapes, between double quotes.
std::string quoted(const std::string& ansi) {
  std::string utf8;
  if (!ansi.empty()) {
    const int wide = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &w[0], wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    utf8.assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &utf8[0], bytes, nullptr, nullptr);
  }
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      // Message box texts break lines with CR LF; the LF says it.
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

BOOL CALLBACK collect(HWND window, LPARAM context) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != GetCurrentProcessId() && IsWindowVisible(window)) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  }
  return TRUE;
}

}  // namespace

int main() {
  std::vector<HWND> windows;
  EnumWindows(collect, reinterpret_cast<LPARAM>(&windows));
  int listed = 0;
  for (HWND window : windows) {
    const std::string kind = className(window);
    // Wine's own desktop and helper windows are not what a program showed.
    RECT frame{};
    GetWindowRect(window, &frame);
    if (frame.right - frame.left <= 1 || frame.bottom - frame.top <= 1) continue;
    std::string line = "caption " + quoted(textOf(window)) + " class " + quoted(kind);
    if (HWND text = GetDlgItem(window, kMessageBoxTextId)) line += " text " + quoted(textOf(text));
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    ++listed;
  }
  return listed > 0 ? 0 : 1;
}
