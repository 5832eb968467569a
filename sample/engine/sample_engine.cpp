// The sample game's engine: a system.dll of our own that the launcher loads
// and hands control to.
//
// Its entry opens one top-level window, whose class is the "Name" setting of
// game.ini (as the launcher reads it) and whose caption is the title the
// launcher passes, draws a small scene in it and returns when the window is
// closed.

#include <windows.h>

namespace {

// The launcher's icon resource of the program's own icon.
constexpr WORD kLauncherIcon = 200;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

void fillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  const RECT r{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void drawText(HDC dc, int x, int y, const char* text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOutA(dc, x, y, text, lstrlenA(text));
}

// A checkered board with two tokens under a caption: enough to see at a
// glance that the engine runs and draws.
void paintScene(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  fillRect(dc, 0, 0, client.right, client.bottom, RGB(24, 32, 64));

  const int cell = 40;
  const int boardLeft = (client.right - 8 * cell) / 2;
  const int boardTop = 90;
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const COLORREF colour = (row + col) % 2 == 0 ? RGB(40, 150, 70) : RGB(80, 190, 110);
      fillRect(dc, boardLeft + col * cell, boardTop + row * cell, boardLeft + (col + 1) * cell,
               boardTop + (row + 1) * cell, colour);
    }
  }
  HBRUSH gold = CreateSolidBrush(RGB(240, 200, 40));
  HBRUSH red = CreateSolidBrush(RGB(220, 50, 50));
  HGDIOBJ old = SelectObject(dc, gold);
  Ellipse(dc, boardLeft + 3 * cell + 4, boardTop + 3 * cell + 4, boardLeft + 4 * cell - 4, boardTop + 4 * cell - 4);
  SelectObject(dc, red);
  Ellipse(dc, boardLeft + 4 * cell + 4, boardTop + 4 * cell + 4, boardLeft + 5 * cell - 4, boardTop + 5 * cell - 4);
  SelectObject(dc, old);
  DeleteObject(gold);
  DeleteObject(red);

  SetBkMode(dc, TRANSPARENT);
  drawText(dc, 20, 20, "OC sample game", RGB(255, 255, 255));
  drawText(dc, 20, 44, "Started by the launcher. Close the window to end the game.", RGB(200, 200, 220));

  // The title the launcher handed over (the window's caption).
  char title[100];
  const int length = GetWindowTextA(window, title, sizeof title);
  SetTextColor(dc, RGB(240, 200, 40));
  TextOutA(dc, 20, client.bottom - 36, title, length);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      paintScene(window, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

// Exported as "?run@@YGHPAUHINSTANCE__@@HPBD@Z" through system.def.
extern "C" int WINAPI engine_run(HINSTANCE instance, int showCommand, const char* title) {
  // The launcher's bare-name lookup: game.ini in the Windows directory.
  char className[100];
  GetPrivateProfileStringA("設定", "Name", "GAME", className, sizeof className, "game.ini");

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kLauncherIcon));
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.lpszClassName = className;
  if (RegisterClassA(&windowClass) == 0) return 1;

  RECT frame{0, 0, kWidth, kHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA(className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, nullptr);
  if (window == nullptr) {
    UnregisterClassA(className, instance);
    return 1;
  }
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The launcher releases this library when run returns: the class must not
  // outlive the window procedure.
  UnregisterClassA(className, instance);
  return 0;
}
