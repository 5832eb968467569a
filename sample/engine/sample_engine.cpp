// The sample game's engine: a system.dll of our own that the launcher loads
// and hands control to.
//
// Its entry opens one top-level window, whose class is the "Name" setting of
// game.ini (as the launcher reads it) and whose caption is the title the
// launcher passes, shows in it the scene of script\scene.ini (read through
// the data SDK, so from sample.pak as the launcher would read it) and
// returns when the window is closed. A scene that cannot be read shows why
// instead. Every text reaches Windows as UTF-16 converted from code page
// 932, so the game looks the same on a Windows of any language.

#include <windows.h>

#include "game_ini.h"
#include "scene.h"
#include "scene_file.h"
#include "scene_view.h"
#include "wide_text.h"

namespace {

// The launcher's icon resource of the program's own icon.
constexpr WORD kLauncherIcon = 200;
// The text's height in pixels.
constexpr int kFontHeight = 18;

scene_view::View loadView() {
  std::string bytes;
  std::string why;
  scene::Scene parsed;
  if (!scene_file::readWhole(scene_file::kSceneName, bytes, why) || !scene::parseScene(bytes, parsed, why)) {
    return scene_view::failure(scene_file::kSceneName, why);
  }
  return scene_view::fromScene(parsed);
}

// The window's state, for the window procedure; lives on run's stack.
struct Game {
  scene_view::View view;
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  const auto* game = reinterpret_cast<const Game*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      if (game != nullptr) scene_view::paint(dc, game->view, client.right, client.bottom);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // The lines lie on the painted scene: text without a background.
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (game != nullptr) SetTextColor(dc, scene_view::textColour(game->view, id));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

// Exported as "?run@@YGHPAUHINSTANCE__@@HPBD@Z" through system.def.
extern "C" int WINAPI engine_run(HINSTANCE instance, int showCommand, const char* title) {
  const std::wstring className = game_ini::windowClassName();

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kLauncherIcon));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = className.c_str();
  if (RegisterClassW(&windowClass) == 0) return 1;

  Game game;
  game.view = loadView();
  // A Japanese face; where it is missing, the system picks one with the
  // Shift_JIS character set.
  HFONT font = CreateFontW(-kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           L"MS UI Gothic");

  RECT frame{0, 0, scene::kWindowWidth, scene::kWindowHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  const std::wstring caption = wide_text::from932(title != nullptr ? title : "");
  HWND window = CreateWindowExW(0, className.c_str(), caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, &game);
  if (window == nullptr) {
    DeleteObject(font);
    UnregisterClassW(className.c_str(), instance);
    return 1;
  }
  // Before the window is shown: whoever sees the window sees its lines.
  scene_view::createControls(window, game.view, title != nullptr ? title : "", font);
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The controls went with the window; the font is free to go.
  DeleteObject(font);
  // The launcher releases this library when run returns: the class must not
  // outlive the window procedure.
  UnregisterClassW(className.c_str(), instance);
  return 0;
}
