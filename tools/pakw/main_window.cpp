/*
 * Runs pakw's main window: a folder tree, a filter box and a list over one archive's listing, with
 * the menu, the keyboard, drops and stored settings around them. Messages reach handle, which
 * passes commands, notifications and drops on to the methods that open, pack or extract. Long work
 * goes to the single Worker, whose end arrives as kWorkDone and lets the next dropped path start,
 * so work is refused while it is busy. The list holds no text of its own and asks model_ for each
 * cell, so a change of the rows in the model must be followed by refreshRows. Selections outlive
 * such a change only as entry numbers.
 */
#include "tools/pakw/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <vector>

#include "tools/pakw/brand_dialog.h"
#include "tools/pakw/figures.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

const wchar_t kClassName[] = L"OCGamePakw";

// What pakw remembers for the user: the window's placement, the pack options.
const wchar_t kSettingsKey[] = L"Software\\OCGame\\pakw";
const wchar_t kPlacementValue[] = L"WindowPlacement";

// Widths at 96 dots per inch.
constexpr int kColumnWidths[] = {300, 100, 100, 90};
constexpr int kTreeMinimum = 160;
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 560;
constexpr int kWindowMinimumWidth = 420;
constexpr int kWindowMinimumHeight = 260;
// The filter box's height, the font's included.
constexpr int kFilterHeight = 24;
// The gap between tree and list that is dragged to share the width.
constexpr int kSplitterWidth = 5;

// Looked up at run time, so the program still starts on a Windows that lacks the function; an
// ordinary import would stop it from loading. GetModuleHandleW loads nothing, so the module must
// already be in the process. Callers must be ready for null.
template <class F>
F systemFunction(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  // Through void (*)(), which casts to any function type without a warning.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

// Windows 10 gives each window the dots per inch of its monitor; before it,
// and where the call is missing, the system's.
// Null: the system's.
UINT dpiOf(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = systemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (window != nullptr && getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // Never 0, as the splitter drag divides by the dots per inch.
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The font Windows uses in message boxes, sized for `dpi`. The caller owns it and must delete it.
// Where the call for a given dpi is missing or fails, the metrics come at the system's scale
// instead; null when those can't be read either.
HFONT messageFont(UINT dpi) {
  using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi =
      systemFunction<SystemParametersInfoForDpiFn>(L"user32.dll", "SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (forDpi == nullptr || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  }
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

std::wstring joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return wideFromUtf8(text);
}

}  // namespace

// Reads only strings and stored settings, as there is no window yet; the worker and the controls
// are made by onCreate, while create runs. The two words for the compressed column are kept
// because the list asks for them again for each cell it draws.
MainWindow::MainWindow(const Resources& resources, Language language, TestHooks hooks)
    : resources_(resources), language_(language), hooks_(hooks) {
  compressedYes_ = text(IDS_COMPRESSED_YES);
  compressedNo_ = text(IDS_COMPRESSED_NO);
  loadPackSettings();
  loadRecent();
}

MainWindow::~MainWindow() {
  if (font_ != nullptr) DeleteObject(font_);
  if (images_ != nullptr) ImageList_Destroy(images_);
}

// Must succeed before run or anything that opens or packs is called. CreateWindowExW calls
// procedure before it returns, so the worker and the controls exist by the time the placement is
// restored below. A second call in the same process would fail, the window class being registered
// already.
bool MainWindow::create(int show) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = resources_.instance();
  windowClass.hIcon = LoadIconW(resources_.instance(), MAKEINTRESOURCEW(IDI_PAKW));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(resources_.instance(), MAKEINTRESOURCEW(IDI_PAKW), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                      LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0) return false;
  accelerators_ = LoadAcceleratorsW(resources_.instance(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  HMENU menu = resources_.menu(IDR_MAIN_MENU);
  // Its first size in the system's dots per inch; WM_DPICHANGED follows the
  // monitor it is then on.
  const int dpi = static_cast<int>(dpiOf(nullptr));
  window_ = CreateWindowExW(WS_EX_ACCEPTFILES, kClassName, text(IDS_APP_TITLE).c_str(), WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(kWindowWidth, dpi, 96), MulDiv(kWindowHeight, dpi, 96),
                            nullptr, menu, resources_.instance(), this);
  if (window_ == nullptr) return false;
  const bool maximized = restorePlacement();
  // The caption's and the task bar's, asked by WM_GETICON.
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowClass.hIcon));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowClass.hIconSm));
  // Maximized as it was left, unless the one who started it asked otherwise.
  ShowWindow(window_, maximized && (show == SW_SHOWNORMAL || show == SW_SHOWDEFAULT) ? SW_SHOWMAXIMIZED : show);
  UpdateWindow(window_);
  // Where the keyboard starts: the list, as in Explorer.
  SetFocus(list_);
  return true;
}

// Each message is offered in a fixed order. The progress dialog comes first: it is modeless, so
// its Tab, Enter and Escape work only through IsDialogMessageW. Then comes Tab between the panes,
// then the accelerators, and what none of them takes is dispatched. The loop ends at WM_QUIT (0)
// and also when GetMessageW fails (-1).
int MainWindow::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (progress_ && progress_->handle() != nullptr && IsDialogMessageW(progress_->handle(), &message)) continue;
    if (isPaneKey(message)) {
      cyclePanes((GetKeyState(VK_SHIFT) & 0x8000) == 0);
      continue;
    }
    if (accelerators_ != nullptr && TranslateAcceleratorW(window_, accelerators_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// WM_NCCREATE brings the object that create passed as the last argument of CreateWindowExW; it is
// kept in the window's user data for all later messages. window_ is set here too, because
// WM_CREATE needs it before CreateWindowExW has returned. Messages that come earlier still, such
// as the first WM_GETMINMAXINFO, find no object and get the default handling.
LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

namespace {

// For the tests only (the hook "menu", test_hooks.h), which read the window
// from another process: Wine keeps a menu in the process that made it, so GetMenuStringW from outside reads
// nothing. Asked with this message (wParam: the menu bar's position in the
// low word, in the high word 0 for the bar's own item or 1 + the item of its
// popup), the window answers with a global atom holding the item's text,
// which the asker reads and deletes.
const UINT kMenuTextMessage = RegisterWindowMessageW(L"OCGamePakw.MenuText");

// For example, a low word of 0 and a high word of 2 read the second item of the first popup, at
// index 1. The answer is 0 when there is no such item or it has no text, as with a separator.
// Longer text is cut to the 255 characters the buffer holds.
LRESULT menuTextAtom(HWND window, WPARAM which) {
  HMENU menu = GetMenu(window);
  const UINT position = LOWORD(which);
  const UINT item = HIWORD(which);
  if (item > 0) menu = GetSubMenu(menu, static_cast<int>(position));
  wchar_t text[256];
  if (menu == nullptr || GetMenuStringW(menu, item > 0 ? item - 1 : position, text, 256, MF_BYPOSITION) <= 0) return 0;
  return GlobalAddAtomW(text);
}

// The same for an item's state (wParam: the bar's position, the item of
// its popup), as the popup shows it when opened: 1 + its MF_ flags
// (MF_GRAYED), 0 when there is no such item.
const UINT kMenuStateMessage = RegisterWindowMessageW(L"OCGamePakw.MenuState");

}  // namespace

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // RegisterWindowMessageW gives 0 when it fails, and 0 is also WM_NULL; the last test keeps a
  // plain WM_NULL from being taken for a query.
  if (hooks_.menuQueries && message == kMenuTextMessage && kMenuTextMessage != 0) {
    return menuTextAtom(window_, wParam);
  }
  if (hooks_.menuQueries && message == kMenuStateMessage && kMenuStateMessage != 0) {
    HMENU popup = GetSubMenu(GetMenu(window_), LOWORD(wParam));
    if (popup == nullptr) return 0;
    // Items are enabled or greyed only as a popup opens, so without this call the answer would be
    // the state left by the last opening.
    onMenuPopup(popup);
    const UINT state = GetMenuState(popup, HIWORD(wParam), MF_BYPOSITION);
    return state == static_cast<UINT>(-1) ? 0 : state + 1;
  }
  switch (message) {
    case WM_CREATE:
      onCreate();
      return 0;
    case WM_SIZE:
      layout();
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      // SetWindowPos has already run layout through WM_SIZE, but with the old dots per inch. Once
      // applyDpi has read the new value and changed the font and the columns, everything must be
      // placed again.
      applyDpi();
      layout();
      return 0;
    }
    case WM_COMMAND:
      // Commands from the menu and the accelerators carry an lParam of 0, which would equal a
      // filter_ that is still null; the second test tells them apart.
      if (reinterpret_cast<HWND>(lParam) == filter_ && filter_ != nullptr) {
        if (HIWORD(wParam) == EN_CHANGE) {
          const int length = GetWindowTextLengthW(filter_);
          std::wstring typed(static_cast<size_t>(length) + 1, L'\0');
          GetWindowTextW(filter_, &typed[0], length + 1);
          typed.resize(static_cast<size_t>(length));
          // Taken as entry numbers before the filter runs, because the row indexes change with it
          // and refreshRows clears the selection. Chosen entries that the filter hides drop out of
          // the selection.
          const std::vector<size_t> chosen = selectedNumbers();
          model_.filter(typed);
          refreshRows();
          reselect(chosen);
        }
        return 0;
      }
      command(LOWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      LRESULT result = 0;
      onNotify(*reinterpret_cast<const NMHDR*>(lParam), result);
      return result;
    }
    case WM_INITMENUPOPUP:
      onMenuPopup(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_DROPFILES:
      onDrop(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kWorkDone:
      // When closing, finish is told so by its second argument and the window, hidden since
      // WM_CLOSE, is destroyed at last. Otherwise the worker is free again and the next dropped
      // path can have it.
      worker_->finish(lParam, !closing_);
      if (closing_) {
        DestroyWindow(window_);
      } else {
        takeNext();
      }
      return 0;
    case kPackProgress:
      onPackProgress();
      return 0;
    // lParam points at a function that belongs to the sender and is called here, on the window's
    // thread. It must stay alive until this message has been handled, so the message has to be
    // sent and waited for, not posted.
    case kAsk:
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    case WM_ACTIVATE:
      // Focus comes back after a dialog to where it was.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
      } else {
        SetFocus(focus_ != nullptr && IsWindowVisible(focus_) ? focus_ : list_);
      }
      return 0;
    case WM_SETFOCUS:
      SetFocus(focus_ != nullptr && IsWindowVisible(focus_) ? focus_ : list_);
      return 0;
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wParam) == list_) {
        onContextMenu(lParam);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // wParam is the window under the pointer, so the cursors of the tree, the list and the box
      // are left alone. TRUE ends the handling; the default would put the class's arrow back.
      if (reinterpret_cast<HWND>(wParam) == window_ && LOWORD(lParam) == HTCLIENT) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(window_, &at);
        if (onSplitter(at.x, at.y)) {
          SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN:
      // The casts to short keep the sign. While the mouse is captured the pointer can be left of
      // the window, and x then arrives as 65535 for -1.
      if (onSplitter(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))) {
        dragging_ = true;
        SetCapture(window_);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) {
        // The tree ends where the pointer is, at 96 dots per inch.
        const int x = static_cast<short>(LOWORD(lParam));
        // Kept free of the monitor's scale: at 144 dots per inch a pointer at 300 is stored as
        // 200, and layout turns it back into 300 there or 200 at 96. A pointer left of the window
        // counts as 1.
        treeWidth96_ = MulDiv(x > 1 ? x : 1, 96, static_cast<int>(dpi_));
        layout();
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // ReleaseCapture sends WM_CAPTURECHANGED straight away, which comes back here; dragging_ is
      // cleared first so that the second pass does nothing. When WM_CAPTURECHANGED comes by itself
      // another window has taken the mouse, and there is no capture left to release.
      if (dragging_) {
        dragging_ = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const int least = MulDiv(kWindowMinimumWidth, static_cast<int>(dpi_), 96);
      const int fit = widthForEveryColumn();
      info->ptMinTrackSize = {fit > least ? fit : least, MulDiv(kWindowMinimumHeight, static_cast<int>(dpi_), 96)};
      return 0;
    }
    case WM_CLOSE:
      if (worker_->busy()) {
        // Gone once the work has ended; a pack, an extract or a verify is
        // asked to stop first.
        closing_ = true;
        if (packJob_) packJob_->cancel.request();
        // The window only disappears from view. The message loop has to go on, as the window is
        // destroyed when kWorkDone arrives.
        ShowWindow(window_, SW_HIDE);
        return 0;
      }
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // The window still exists at this point, so its placement can be read; after this message it
      // can't be. The folder that preview_ names is then deleted with all it holds, so preview_
      // must never name a folder of the user's.
      savePlacement();
      if (!preview_.empty()) removeTree(preview_);
      progress_.reset();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// The controls are made with no size, as the WM_SIZE that follows the creation places them through
// layout. applyDpi has to come after all of them, since it sets the font and the column widths of
// controls that must already exist.
void MainWindow::onCreate() {
  worker_ = std::make_unique<Worker>(window_, kWorkDone);
  HINSTANCE instance = resources_.instance();
  tree_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                              TVS_SHOWSELALWAYS,
                          0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TREE)), instance,
                          nullptr);
  // With LVS_OWNERDATA the list knows only how many rows it has and asks for their text through
  // LVN_GETDISPINFOW as it draws them. That keeps an archive of many thousands of entries quick to
  // show, but the list can then neither sort nor search by itself.
  list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0,
                          0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LIST)), instance, nullptr);
  // A name cut at the column's edge shows whole in a tip.
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP |
                                               LVS_EX_LABELTIP);
  filter_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0,
                            0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FILTER)), instance, nullptr);
  const std::wstring cue = text(IDS_FILTER_CUE);
  SendMessageW(filter_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
  // A damaged entry's row is marked with the system's warning sign.
  const int icon = GetSystemMetrics(SM_CXSMICON);
  images_ = ImageList_Create(icon, icon, ILC_COLOR32 | ILC_MASK, 1, 1);
  // Becomes image 0, the index that onNotify gives for a damaged entry.
  ImageList_AddIcon(images_, static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, icon, icon, LR_SHARED)));
  ListView_SetImageList(list_, images_, LVSIL_SMALL);
  status_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUS)), instance, nullptr);
  // This order is also that of kColumnWidths, of the cell cases and the Column array in onNotify,
  // and of the Column values compared in updateSortArrows. A change to the columns has to be made
  // in all of them, and in the loops that count to 4.
  const UINT columns[] = {IDS_COLUMN_NAME, IDS_COLUMN_SIZE, IDS_COLUMN_STORED, IDS_COLUMN_COMPRESSED};
  for (int i = 0; i < 4; ++i) {
    std::wstring title = text(columns[i]);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = i == 1 || i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = kColumnWidths[i];
    column.pszText = &title[0];
    column.iSubItem = i;
    SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  applyDpi();
  updateStatus();
}

// Also puts every column back to its default width, so widths the user dragged are lost when the
// monitor's scale changes. layout should follow, to give the name column the room that is left.
void MainWindow::applyDpi() {
  dpi_ = dpiOf(window_);
  HFONT font = messageFont(dpi_);
  if (font != nullptr) {
    // The controls get the new font before the old one is deleted, as a control must not be left
    // drawing with a deleted font. If no font could be made, the old one stays in use.
    for (HWND control : {tree_, list_, status_, filter_}) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
  }
  for (int i = 0; i < 4; ++i) ListView_SetColumnWidth(list_, i, MulDiv(kColumnWidths[i], static_cast<int>(dpi_), 96));
}

int MainWindow::widthForEveryColumn() const {
  // The tree at its narrowest, the splitter, and the list's columns at their
  // least (the name at half its width) beside a vertical scroll bar, inside
  // the list's edge: narrower, the list would scroll sideways.
  int columns = kColumnWidths[0] / 2;
  // At 96 dots per inch the columns take 150 + 100 + 100 + 90 = 440, and with the tree and the
  // splitter 605, before the edges, the scroll bar and the window's frame are added. That is
  // already more than kWindowMinimumWidth.
  for (int i = 1; i < 4; ++i) columns += kColumnWidths[i];
  RECT room = {0, 0,
               MulDiv(kTreeMinimum + kSplitterWidth + columns, static_cast<int>(dpi_), 96) +
                   2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL),
               0};
  AdjustWindowRectEx(&room, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)));
  return room.right - room.left;
}

// The splitter is not a window but the gap between tree and list, where the main window itself
// gets the mouse. Both rectangles are turned from screen to client coordinates, those of the mouse
// messages, so x and y must be client coordinates too.
bool MainWindow::onSplitter(int x, int y) const {
  RECT tree;
  RECT list;
  GetWindowRect(tree_, &tree);
  GetWindowRect(list_, &list);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&tree), 2);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&list), 2);
  return x >= tree.right && x < list.left && y >= tree.top && y < tree.bottom;
}

void MainWindow::layout() {
  RECT client;
  GetClientRect(window_, &client);
  // The status bar places itself at the bottom when it gets WM_SIZE, whatever the parameters say.
  // This has to come before its height is read, as the rest is laid out in what it leaves.
  SendMessageW(status_, WM_SIZE, 0, 0);
  RECT statusRect;
  GetWindowRect(status_, &statusRect);
  const int height = client.bottom - (statusRect.bottom - statusRect.top);
  // The tree's width: where the splitter was dragged to (at 96 dots per
  // inch), else a quarter; never below its minimum nor past half the window.
  const int minimum = MulDiv(kTreeMinimum, static_cast<int>(dpi_), 96);
  int treeWidth = treeWidth96_ > 0 ? MulDiv(treeWidth96_, static_cast<int>(dpi_), 96) : client.right / 4;
  if (treeWidth < minimum) treeWidth = minimum;
  // The right side keeps at least the same minimum. At 96 dots per inch a client width of 800
  // gives the tree 200 at first and lets it be dragged to 640. In a window narrower than two
  // minimums this limit wins over the one above, and the next line keeps the width from going
  // below 0.
  if (treeWidth > client.right - minimum) treeWidth = client.right - minimum;
  if (treeWidth < 0) treeWidth = 0;
  const int splitter = MulDiv(kSplitterWidth, static_cast<int>(dpi_), 96);
  const int right = treeWidth + splitter;
  const int filterHeight = MulDiv(kFilterHeight, static_cast<int>(dpi_), 96);
  MoveWindow(tree_, 0, 0, treeWidth, height > 0 ? height : 0, TRUE);
  MoveWindow(filter_, right, 0, client.right - right, filterHeight, TRUE);
  const int listHeight = height - filterHeight;
  MoveWindow(list_, right, filterHeight, client.right - right, listHeight > 0 ? listHeight : 0, TRUE);
  // The name column takes the room the others leave.
  RECT inside;
  GetClientRect(list_, &inside);
  int others = 0;
  for (int i = 1; i < 4; ++i) others += ListView_GetColumnWidth(list_, i);
  const int nameMinimum = MulDiv(kColumnWidths[0] / 2, static_cast<int>(dpi_), 96);
  // The list's client area is read after the move, so a vertical scroll bar is already taken off.
  // With 600 inside and the other columns at 290, the name gets 310; below its minimum it stops
  // shrinking and the list scrolls sideways instead.
  const int nameWidth = inside.right - others;
  ListView_SetColumnWidth(list_, 0, nameWidth > nameMinimum ? nameWidth : nameMinimum);
}

// Handles the menu bar, the context menu and the accelerators alike. Open, pack, check and patch
// call refuseWhileBusy before their pickers, so that nobody chooses a folder for work that can't
// start.
void MainWindow::command(UINT id) {
  if (id >= IDM_RECENT_FIRST && id <= IDM_RECENT_LAST) {
    const size_t which = id - IDM_RECENT_FIRST;
    // The menu reserves more ids than there may be archives remembered, so the index is checked
    // first.
    if (which < recent_.size() && !refuseWhileBusy()) take(recent_[which]);
    return;
  }
  switch (id) {
    case IDM_OPEN:
      if (!refuseWhileBusy()) {
        if (std::optional<std::wstring> path = pickArchive(window_, resources_)) openArchive(*path);
      }
      break;
    case IDM_PACK:
      if (!refuseWhileBusy()) {
        // From the menu, the archive's name and place are asked too
        // (FOLDER.pak beside it proposed); a dropped folder goes there.
        if (std::optional<std::wstring> folder = pickFolder(window_, text(IDS_PICK_PACK))) {
          const std::wstring beside = wideFromUtf8(archiveBesideFolder(utf8FromWide(*folder)));
          // Nothing could be proposed beside the folder: pack gets the folder alone, just as for a
          // dropped one.
          if (beside.empty()) {
            pack(*folder);
          } else if (std::optional<std::wstring> output = pickArchiveToWrite(window_, resources_, beside)) {
            pack(*folder, *output);
          }
        }
      }
      break;
    case IDM_PACK_OPTIONS:
      if (editPackSettings(window_, resources_, packSettings_)) savePackSettings();
      break;
    case IDM_CHECK:
      if (!refuseWhileBusy()) {
        if (std::optional<std::wstring> folder = pickFolder(window_, text(IDS_PICK_CHECK))) check(*folder);
      }
      break;
    case IDM_PATCH:
      if (!refuseWhileBusy()) {
        if (std::optional<std::wstring> game = pickFolder(window_, text(IDS_PICK_PATCH_GAME))) {
          if (std::optional<std::wstring> data = pickFolder(window_, text(IDS_PICK_PATCH_DATA))) makePatch(*game, *data);
        }
      }
      break;
    case IDM_BRAND:  // Make my launcher (brand_dialog.h)
      if (!refuseWhileBusy()) makeMyLauncher(window_, resources_, language_, kitLauncherBesidePakw());
      break;
    case IDM_EXIT:
      // Goes through WM_CLOSE, so that leaving while work runs is dealt with in one place. Posting
      // lets this command finish first.
      PostMessageW(window_, WM_CLOSE, 0, 0);
      break;
    case IDM_EXTRACT_ALL:
      extract(false);
      break;
    case IDM_EXTRACT_SELECTED:
      extract(true);
      break;
    case IDM_VERIFY:
      verify();
      break;
    case IDM_SELECT_ALL:
      // An accelerator is taken by run before the focused control sees the key, so with the focus
      // in the filter box the command has to be passed on to its text. Copying names below does
      // the same.
      if (GetFocus() == filter_) {
        SendMessageW(filter_, EM_SETSEL, 0, -1);
      } else {
        selectAll();
      }
      break;
    case IDM_COPY_NAMES:
      if (GetFocus() == filter_) {
        SendMessageW(filter_, WM_COPY, 0, 0);
      } else {
        copyNames();
      }
      break;
    case IDM_PROPERTIES:
      showProperties();
      break;
    case IDM_FIND:
      SetFocus(filter_);
      SendMessageW(filter_, EM_SETSEL, 0, -1);
      break;
    case IDM_REFRESH:
      if (!archivePath_.empty() && !refuseWhileBusy()) openArchive(archivePath_);
      break;
    case IDM_NEXT_PANE:
    case IDM_PREVIOUS_PANE:
      cyclePanes(id == IDM_NEXT_PANE);
      break;
  }
}

// ---- The keyboard ------------------------------------------------------------------

bool MainWindow::isPaneKey(const MSG& message) {
  // Only Tab pressed in one of the three panes, or in a window inside one, counts. Tab anywhere
  // else keeps its usual meaning, and Ctrl+Tab is left alone. Shift is not looked at here; run
  // reads it for the direction.
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
  if (GetKeyState(VK_CONTROL) & 0x8000) return false;
  for (HWND pane : {tree_, filter_, list_}) {
    if (message.hwnd == pane || IsChild(pane, message.hwnd)) return true;
  }
  return false;
}

void MainWindow::cyclePanes(bool forward) {
  const HWND panes[] = {tree_, filter_, list_};
  HWND focus = GetFocus();
  // A focus outside the three panes counts as the list. Going back is a step of 2 round the 3
  // panes, which avoids a negative remainder: from the tree, (0 + 2) % 3 is the list.
  int at = 2;
  for (int i = 0; i < 3; ++i) {
    if (focus == panes[i] || IsChild(panes[i], focus)) at = i;
  }
  const int next = (at + (forward ? 1 : 2)) % 3;
  SetFocus(panes[next]);
  if (panes[next] == filter_) SendMessageW(filter_, EM_SETSEL, 0, -1);
  // A list with rows but no focused row: the first, so that the arrows
  // and Space start somewhere.
  if (panes[next] == list_ && model_.rowCount() > 0 && ListView_GetNextItem(list_, -1, LVNI_FOCUSED) < 0) {
    ListView_SetItemState(list_, 0, LVIS_FOCUSED, LVIS_FOCUSED);
  }
}

// Shows the focused row if it is also selected, otherwise the first selected one, and only beeps
// when there is none. The name is given as its stored bytes too, so that names which look alike
// can be told apart: a.b shows as 61 2E 62.
void MainWindow::showProperties() {
  int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED | LVNI_SELECTED);
  if (row < 0) row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  if (row < 0 || static_cast<size_t>(row) >= model_.rowCount()) {
    MessageBeep(MB_ICONWARNING);
    return;
  }
  const ArchiveEntry& entry = model_.entryAt(static_cast<size_t>(row));
  std::wstring bytes;
  // Read as unsigned char: a byte above 7F would otherwise turn into a negative int and print as
  // eight digits, more than `hex` holds.
  for (unsigned char c : entry.name) {
    wchar_t hex[4];
    swprintf(hex, 4, L"%02X", c);
    if (!bytes.empty()) bytes += L' ';
    bytes += hex;
  }
  std::wstring details = resources_.format(
      IDS_PROPERTIES_TEXT, {std::to_wstring(entry.number), groupedNumber(entry.size), groupedNumber(entry.storedSize),
                            entry.compressed ? compressedYes_ : compressedNo_, bytes});
  if (!entry.damage.empty()) details += L"\n\n" + wideFromUtf8(entry.damage);
  showReport(window_, resources_, text(IDS_PROPERTIES_TITLE), model_.nameAt(static_cast<size_t>(row)), details,
             entry.damage.empty() ? ReportIcon::Information : ReportIcon::Warning);
}

// Puts the selected names on the clipboard, one to a line, in the order of the rows. With nothing
// selected the clipboard keeps what it had, as it is emptied only after that check.
void MainWindow::copyNames() {
  std::wstring names;
  for (size_t number : selectedNumbers()) names += wideFromStored(model_.listing().entries[number].name) + L"\r\n";
  if (names.empty() || !OpenClipboard(window_)) return;
  EmptyClipboard();
  const size_t bytes = (names.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory != nullptr) {
    memcpy(GlobalLock(memory), names.c_str(), bytes);
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the memory belongs to the system and must not be touched or
    // freed here; only when it fails is it still ours to free.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}


// Puts the window where it was last left and tells whether it was maximized. When the stored value
// is missing, has another size or gives no usable place, the window stays where Windows put it and
// false is returned.
bool MainWindow::restorePlacement() {
  WINDOWPLACEMENT placement = {};
  DWORD size = sizeof placement;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kPlacementValue, RRF_RT_REG_BINARY, nullptr, &placement, &size) !=
          ERROR_SUCCESS ||
      size != sizeof placement || placement.length != sizeof placement) {
    return false;
  }
  const bool maximized = placement.showCmd == SW_SHOWMAXIMIZED;
  // Never minimized, and never off every screen: a monitor since removed
  // gives the nearest one.
  const RECT& place = placement.rcNormalPosition;
  if (place.right - place.left < 100 || place.bottom - place.top < 100) return false;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT visible;
  // Even the nearest monitor may not touch the stored rectangle; that place is then dropped and
  // the default one stays.
  if (!IntersectRect(&visible, &place, &monitor.rcWork)) return false;
  // Sets the place without showing the window, so that it appears once, when create calls
  // ShowWindow. The maximized state has to be returned separately, as this overwrites it.
  placement.showCmd = SW_HIDE;
  SetWindowPlacement(window_, &placement);
  return maximized;
}

// The pack options as DWORDs beside the placement: the version, the
// compression (0 auto, 1 always, 2 never), the level.
const wchar_t* const kPackValues[] = {L"PackVersion", L"PackCompression", L"PackLevel"};

// Takes all three values or none: when one is missing, of another type or out of range,
// packSettings_ keeps what it had, so a mix of stored and default options can't arise.
void MainWindow::loadPackSettings() {
  DWORD values[3];
  for (int i = 0; i < 3; ++i) {
    DWORD size = sizeof values[i];
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kPackValues[i], RRF_RT_REG_DWORD, nullptr, &values[i], &size) !=
        ERROR_SUCCESS) {
      return;
    }
  }
  // Checked while the values are still unsigned: a level of 0xFFFFFFFF would become -1 in the cast
  // below.
  if (values[1] > 2 || values[2] > 9) return;
  PackSettings stored;
  stored.version = values[0];
  stored.compression = values[1] == 1 ? Compression::Always : values[1] == 2 ? Compression::Never : Compression::Auto;
  stored.level = static_cast<int>(values[2]);
  // What pak create would not take (a value from elsewhere) is passed over.
  if (packSettingsValid(stored)) packSettings_ = stored;
}

// The numbers for the compression must stay the ones loadPackSettings reads. When the key can't be
// opened nothing is said, and the options hold for this run only.
void MainWindow::savePackSettings() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  const DWORD compression = packSettings_.compression == Compression::Always  ? 1
                            : packSettings_.compression == Compression::Never ? 2
                                                                              : 0;
  const DWORD values[3] = {packSettings_.version, compression, static_cast<DWORD>(packSettings_.level)};
  for (int i = 0; i < 3; ++i) {
    RegSetValueExW(key, kPackValues[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), sizeof values[i]);
  }
  RegCloseKey(key);
}

namespace {

const wchar_t kRecentValue[] = L"RecentArchives";
// Follows from the ids set aside for the menu, so each remembered archive has an id of its own and
// command can turn the id back into an index.
constexpr size_t kRecentCount = IDM_RECENT_LAST - IDM_RECENT_FIRST + 1;

}  // namespace

// The value is a run of strings, each ended by a NUL, with an empty string at the end. The size
// offered to RegGetValueW is one character short of the buffer, so the NUL added after the data
// has room whatever was stored. A value too long for the buffer makes the call fail, and the list
// starts empty.
void MainWindow::loadRecent() {
  wchar_t buffer[kRecentCount * (MAX_PATH * 2) + 1];
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kRecentValue, RRF_RT_REG_MULTI_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return;
  }
  buffer[size / sizeof(wchar_t)] = L'\0';
  for (const wchar_t* at = buffer; *at != L'\0' && recent_.size() < kRecentCount; at += wcslen(at) + 1) {
    recent_.emplace_back(at);
  }
}

// Moves `path` to the front of the recent archives and stores the list at once. The full path is
// compared without regard to case, so one archive opened in two spellings is listed once: with A,
// B, C remembered, opening b gives b, A, C.
void MainWindow::rememberRecent(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  // For a path that doesn't fit, GetFullPathNameW returns the size it needs, which is not below
  // the buffer's; the path is then kept as it was given.
  const std::wstring whole = length > 0 && length < MAX_PATH * 2 ? std::wstring(full, length) : path;
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (CompareStringOrdinal(it->c_str(), -1, whole.c_str(), -1, TRUE) == CSTR_EQUAL) {
      recent_.erase(it);
      break;
    }
  }
  recent_.insert(recent_.begin(), whole);
  if (recent_.size() > kRecentCount) recent_.resize(kRecentCount);
  std::wstring value;
  // Each path brings its own NUL and one more ends the list: A and B give A, NUL, B, NUL, NUL,
  // which is 5 characters or 10 bytes. The length must therefore come from size(), as wcslen would
  // stop after the first path.
  for (const std::wstring& one : recent_) value += one + L'\0';
  value += L'\0';
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, kRecentValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() * sizeof(wchar_t)));
  RegCloseKey(key);
}

void MainWindow::fillRecent(HMENU file) {
  // Made anew each time the menu opens: the items of before go first.
  for (int i = GetMenuItemCount(file) - 1; i >= 0; --i) {
    // The loop runs backwards because a deletion moves the later items down; going forwards would
    // skip the item after each one deleted.
    const UINT id = GetMenuItemID(file, i);
    if ((id >= IDM_RECENT_FIRST && id <= IDM_RECENT_LAST) || id == IDM_RECENT_SEPARATOR) {
      DeleteMenu(file, static_cast<UINT>(i), MF_BYPOSITION);
    }
  }
  if (recent_.empty()) return;
  // The archives go in just before Exit, with the separator between them and it. Exit is found by
  // its id after the old items are gone, as its position depends on how many there were. In a menu
  // without Exit nothing is inserted.
  int exit = -1;
  for (int i = 0; i < GetMenuItemCount(file); ++i) {
    if (GetMenuItemID(file, i) == IDM_EXIT) exit = i;
  }
  if (exit < 0) return;
  const bool idle = !worker_->busy();
  UINT at = static_cast<UINT>(exit);
  // The digit after the & is the key that picks the item: 1 to 9 for the first nine, and 0 for a
  // tenth.
  for (size_t i = 0; i < recent_.size(); ++i) {
    // "&1 C:\Games\data.pak", an '&' of the path doubled.
    std::wstring label = L"&" + std::to_wstring((i + 1) % 10) + L" ";
    for (wchar_t c : recent_[i]) label += c == L'&' ? std::wstring(L"&&") : std::wstring(1, c);
    InsertMenuW(file, at++, MF_BYPOSITION | MF_STRING | (idle ? MF_ENABLED : MF_GRAYED),
                IDM_RECENT_FIRST + i, label.c_str());
  }
  InsertMenuW(file, at, MF_BYPOSITION | MF_SEPARATOR, IDM_RECENT_SEPARATOR, nullptr);
}

// For a maximized window the placement still holds the rectangle of its normal state, so restoring
// it later brings back both the maximized state and the size underneath.
void MainWindow::savePlacement() {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window_, &placement)) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, kPlacementValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement), sizeof placement);
  RegCloseKey(key);
}

void MainWindow::selectAll() {
  if (model_.rowCount() == 0) return;
  // An index of -1 means every row. These are the rows shown now, so entries that the filter or
  // the folder hides are not selected.
  ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED);
}

// Gives the selected rows as indexes into listing().entries, in the order shown. Rows shift with
// every sort, filter or change of folder, while these numbers hold until another listing is
// loaded, so a selection is carried across such a change in this form.
std::vector<size_t> MainWindow::selectedNumbers() const {
  std::vector<size_t> numbers;
  for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
    if (static_cast<size_t>(row) < model_.rowCount()) numbers.push_back(model_.entryNumberAt(static_cast<size_t>(row)));
  }
  return numbers;
}

std::vector<ArchiveEntry> MainWindow::selectedEntries() const {
  std::vector<ArchiveEntry> entries;
  for (size_t number : selectedNumbers()) entries.push_back(model_.listing().entries[number]);
  return entries;
}

// Call this after refreshRows, which clears the selection. The numbers index rowOf unchecked, so
// they must come from the listing now loaded.
void MainWindow::reselect(const std::vector<size_t>& numbers) {
  if (numbers.empty()) return;
  // Each entry's row, once: a selection can be every row of 100,000.
  std::vector<size_t> rowOf(model_.listing().entries.size(), static_cast<size_t>(-1));
  // Turned round once instead of searching the rows for each number: when the rows show entries 4,
  // 7 and 2, rowOf[7] becomes 1. Entries not shown keep -1 and are skipped below. The first one
  // found also takes the focus and is scrolled into view.
  for (size_t row = 0; row < model_.rowCount(); ++row) rowOf[model_.entryNumberAt(row)] = row;
  bool first = true;
  for (size_t number : numbers) {
    const size_t row = rowOf[number];
    if (row == static_cast<size_t>(-1)) continue;
    const UINT state = first ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED;
    ListView_SetItemState(list_, static_cast<int>(row), state, state);
    if (first) ListView_EnsureVisible(list_, static_cast<int>(row), FALSE);
    first = false;
  }
}

// Typing in the list: the next row (from the one the list starts at,
// round to the top) whose name begins with what was typed, without
// regard to case.
int MainWindow::findRow(const NMLVFINDITEMW& find) const {
  if ((find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || find.lvfi.psz == nullptr) return -1;
  const std::wstring typed = find.lvfi.psz;
  const size_t rows = model_.rowCount();
  if (typed.empty() || rows == 0) return -1;
  const size_t start = find.iStart >= 0 && static_cast<size_t>(find.iStart) < rows ? static_cast<size_t>(find.iStart) : 0;
  for (size_t i = 0; i < rows; ++i) {
    // Goes once round all the rows: with 5 rows and a start at 3 the order is 3, 4, 0, 1, 2. Names
    // shorter than the typed text can't match and are passed over, which also keeps the comparison
    // inside the name.
    const size_t row = (start + i) % rows;
    const std::wstring& name = model_.nameAt(row);
    if (name.size() >= typed.size() &&
        CompareStringOrdinal(name.c_str(), static_cast<int>(typed.size()), typed.c_str(), static_cast<int>(typed.size()),
                             TRUE) == CSTR_EQUAL) {
      return static_cast<int>(row);
    }
  }
  return -1;
}

void MainWindow::onContextMenu(LPARAM at) {
  // Screen coordinates, negative on a monitor to the left of or above the main one, so the sign
  // has to be kept.
  POINT point = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {
    // Shift+F10 or the Menu key: at the focused row, or the list's corner.
    RECT place = {};
    const int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    if (row < 0 || !ListView_GetItemRect(list_, row, &place, LVIR_LABEL)) GetClientRect(list_, &place);
    point = {place.left, place.bottom};
    ClientToScreen(list_, &point);
  }
  // The Archive menu's items, enabled as the menu bar has them.
  HMENU archive = GetSubMenu(GetMenu(window_), 1);
  if (archive == nullptr) return;
  onMenuPopup(archive);
  // The choice arrives as WM_COMMAND and goes through command like one from the menu bar. The
  // popup belongs to the menu bar, so it must not be destroyed here.
  TrackPopupMenu(archive, TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr);
}

void MainWindow::onNotify(const NMHDR& header, LRESULT& result) {
  result = 0;
  if (header.hwndFrom == list_ && header.code == LVN_GETDISPINFOW) {
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item;
    // The list can ask for a row that the model no longer has, until refreshRows has set the new
    // count.
    if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= model_.rowCount()) return;
    const auto row = static_cast<size_t>(item.iItem);
    const ArchiveEntry& entry = model_.entryAt(row);
    if ((item.mask & LVIF_IMAGE) != 0 && item.iSubItem == 0) item.iImage = entry.damage.empty() ? I_IMAGENONE : 0;
    if ((item.mask & LVIF_TEXT) == 0) return;
    switch (item.iSubItem) {
      case 0:
        cell_ = model_.nameAt(row);
        break;
      case 1:
        cell_ = groupedNumber(entry.size);
        break;
      case 2:
        cell_ = groupedNumber(entry.storedSize);
        break;
      default:
        cell_ = entry.compressed ? compressedYes_ : compressedNo_;
        break;
    }
    // The buffer is the list's own and may be shorter than the text; lstrcpynW cuts it to fit and
    // ends it with a NUL.
    if (item.pszText != nullptr && item.cchTextMax > 0) lstrcpynW(item.pszText, cell_.c_str(), item.cchTextMax);
    return;
  }
  if (header.hwndFrom == list_ && header.code == LVN_COLUMNCLICK) {
    const int column = reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem;
    const Column columns[] = {Column::Name, Column::Size, Column::StoredSize, Column::Compressed};
    if (column >= 0 && column < 4) {
      // The rows chosen stay chosen in their new places.
      const std::vector<size_t> chosen = selectedNumbers();
      model_.sortBy(columns[column]);
      refreshRows();
      reselect(chosen);
    }
    return;
  }
  if (header.hwndFrom == list_ && header.code == LVN_ODFINDITEMW) {
    result = findRow(*reinterpret_cast<const NMLVFINDITEMW*>(&header));
    return;
  }
  if (header.hwndFrom == list_ && header.code == NM_RETURN) {
    extract(true);
    return;
  }
  if (header.hwndFrom == list_ && header.code == NM_DBLCLK) {
    const int row = reinterpret_cast<const NMITEMACTIVATE*>(&header)->iItem;
    // A double click below the last row comes with -1.
    if (row >= 0) openEntry(row);
    return;
  }
  if (header.hwndFrom == list_ && header.code == LVN_BEGINDRAG) {
    // The rows chosen, the one pressed among them, as the folder shown
    // holds them: `a\b.png` dragged from the top drops a folder `a`.
    if (!model_.folders().empty()) dragEntries(selectedEntries(), model_.folders()[model_.shownFolder()].stored);
    return;
  }
  if (header.hwndFrom == tree_ && header.code == TVN_BEGINDRAGW) {
    // A folder with all it holds; the archive's own item is no folder.
    const auto folder = static_cast<size_t>(reinterpret_cast<const NMTREEVIEWW*>(&header)->itemNew.lParam);
    // lParam is the folder's index, as fillTree stored it. The base passed on is the parent's
    // path, so that the folder itself is offered and not its contents one by one: b dragged out of
    // a is offered as a\b.
    if (folder > 0 && folder < model_.folders().size()) {
      dragEntries(model_.entriesBelow(folder), model_.folders()[model_.folders()[folder].parent].stored);
    }
    return;
  }
  // filling_ is set while fillTree empties and refills the tree, whose selection changes along the
  // way without the user choosing a folder.
  if (header.hwndFrom == tree_ && header.code == TVN_SELCHANGEDW && !filling_) {
    const auto& change = *reinterpret_cast<const NMTREEVIEWW*>(&header);
    model_.showFolder(static_cast<size_t>(change.itemNew.lParam));
    refreshRows();
  }
}

// Runs for every popup about to open, the context menu's included. EnableMenuItem does nothing for
// an id the popup doesn't hold, so the same lists serve for all of them. The recent archives are
// put in only for the first popup of the bar.
void MainWindow::onMenuPopup(HMENU menu) {
  if (menu == GetSubMenu(GetMenu(window_), 0)) fillRecent(menu);
  const bool idle = !worker_->busy();
  const bool archive = idle && !archivePath_.empty();
  const UINT on = MF_BYCOMMAND | MF_ENABLED;
  const UINT off = MF_BYCOMMAND | MF_GRAYED;
  for (UINT id : {IDM_OPEN, IDM_PACK, IDM_CHECK, IDM_PATCH, IDM_BRAND}) EnableMenuItem(menu, id, idle ? on : off);
  for (UINT id : {IDM_EXTRACT_ALL, IDM_VERIFY, IDM_SELECT_ALL, IDM_FIND, IDM_REFRESH, IDM_COPY_NAMES, IDM_PROPERTIES}) {
    EnableMenuItem(menu, id, archive ? on : off);
  }
  const bool chosen = archive && ListView_GetSelectedCount(list_) > 0;
  EnableMenuItem(menu, IDM_EXTRACT_SELECTED, chosen ? on : off);
}

void MainWindow::onDrop(HDROP drop) {
  std::vector<std::wstring> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length leaves out the NUL, so the string is made one longer for the call and cut back
    // afterwards.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, i, &path[0], length + 1);
    path.resize(length);
    paths.push_back(path);
  }
  // Frees the dropped data, so it has to come after the paths are copied and before the first
  // return. A drop made while work runs is then refused as a whole, with a beep.
  DragFinish(drop);
  if (paths.empty() || refuseWhileBusy()) return;
  // Every folder is packed, one after the other; of the files one archive
  // is shown, the first, and the others are named.
  std::vector<std::wstring> taken;
  std::wstring archive;
  std::wstring others;
  for (const std::wstring& path : paths) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      taken.push_back(path);
    } else if (archive.empty()) {
      archive = path;
    } else {
      others += L"\n" + path;
    }
  }
  if (!archive.empty()) taken.push_back(archive);
  if (!others.empty()) message(resources_.format(IDS_DROPPED_OTHERS, {fileName(archive), others}), MB_OK | MB_ICONINFORMATION);
  // Folders come first and the archive last, added behind whatever still waits. Only the first
  // path is started here; kWorkDone calls takeNext again when its work ends.
  pending_.insert(pending_.end(), taken.begin(), taken.end());
  takeNext();
}

void MainWindow::takeNext() {
  if (pending_.empty() || worker_->busy() || closing_) return;
  const std::wstring path = pending_.front();
  // Taken out of the queue before take runs, since take can show a message box, and messages
  // handled meanwhile could otherwise start the same path again.
  pending_.erase(pending_.begin());
  take(path);
}

// Decides by what the path is on disk, not by its extension: a folder is packed and any file is
// opened as an archive. The command line, the recent archives and the drop queue all come through
// here.
void MainWindow::take(const std::wstring& path) {
  if (refuseWhileBusy()) return;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    message(resources_.format(IDS_NOT_FOUND, {path}), MB_OK | MB_ICONWARNING);
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    pack(path);
  } else {
    openArchive(path);
  }
}

// True means that the caller must give up; the beep is all the user gets. There is one worker, so
// one piece of work at a time.
bool MainWindow::refuseWhileBusy() {
  if (!worker_->busy()) return false;
  MessageBeep(MB_ICONWARNING);
  return true;
}

void MainWindow::message(const std::wstring& text, UINT flags) {
  resources_.messageBox(window_, text, this->text(IDS_APP_TITLE), flags);
}

// ---- An archive ------------------------------------------------------------------

void MainWindow::openArchive(const std::wstring& path) {
  if (refuseWhileBusy()) return;
  // Stays until updateStatus writes the usual line again, which both a shown listing and each
  // failure bring about.
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(resources_.format(IDS_STATUS_READING, {path}).c_str()));
  // The first function reads the archive and returns a second one that shows the result, so
  // reading and showing stay apart. `path` is captured by value, as the caller's string may not
  // last that long. The listing sits behind a shared_ptr because std::function needs something it
  // can copy, while showListing wants to move the listing out; the returned function can therefore
  // be run only once.
  worker_->start(
      [this, path]() -> std::function<void()> {
        auto listing = std::make_shared<Listing>(listArchive(utf8FromWide(path), language_));
        return [this, path, listing] { showListing(path, std::move(*listing)); };
      },
      [this] { message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); updateStatus(); });
}

void MainWindow::showListing(const std::wstring& path, Listing listing) {
  const std::wstring name = fileName(path);
  // Only a file that gave nothing at all is refused, and the archive shown before then stays as it
  // was. One that failed but still gave entries is shown, with its problems reported after the
  // window is filled.
  if (!listing.opened && listing.entries.empty()) {
    updateStatus();
    // The extraction that was waiting for this archive is dropped; left in place it would start
    // with the next archive that opens.
    extractInto_.clear();
    // A file that is no archive at all: said so, not a version number
    // read from its first bytes.
    const std::wstring details = listing.knownVersion ? joinedLines(listing.problems) : text(IDS_NOT_AN_ARCHIVE);
    showReport(window_, resources_, text(IDS_APP_TITLE), resources_.format(IDS_OPEN_FAILED, {name}), details,
               ReportIcon::Error);
    return;
  }
  // Copied now, as the listing is moved into the model below.
  const std::vector<std::string> problems = listing.problems;
  archivePath_ = path;
  rememberRecent(path);
  // A new listing starts unfiltered.
  SetWindowTextW(filter_, L"");
  model_.load(std::move(listing), name);
  fillTree();
  refreshRows();
  updateCaption();
  if (!problems.empty()) {
    showReport(window_, resources_, text(IDS_APP_TITLE), resources_.format(IDS_OPEN_PROBLEMS, {name}),
               joinedLines(problems), ReportIcon::Warning);
  } else if (model_.listing().damaged > 0) {
    // An index that reads, over data that does not: a cut archive.
    std::wstring details;
    for (const ArchiveEntry& entry : model_.listing().entries) {
      if (!entry.damage.empty()) details += wideFromStored(entry.name) + L": " + wideFromUtf8(entry.damage) + L"\n";
    }
    showReport(window_, resources_, text(IDS_APP_TITLE),
               resources_.format(IDS_OPEN_DAMAGED, {name, groupedNumber(model_.listing().damaged)}), details,
               ReportIcon::Warning);
  }
  if (!extractInto_.empty()) {
    const std::wstring into = extractInto_;
    // Cleared before extract is called, so that a refresh or another archive doesn't extract
    // again.
    extractInto_.clear();
    extract(false, into);
  }
}

// Relies on each folder coming after its parent in folders(), since the parent's tree item must
// already be in `items`. Folder 0 is the archive itself and becomes the root, which is opened and
// selected at the end. Each item's lParam is the folder's index, which onNotify reads back.
void MainWindow::fillTree() {
  filling_ = true;
  TreeView_DeleteAllItems(tree_);
  std::vector<HTREEITEM> items;
  for (size_t i = 0; i < model_.folders().size(); ++i) {
    const Folder& folder = model_.folders()[i];
    std::wstring label = folder.label;
    TVINSERTSTRUCTW insert = {};
    insert.hParent = i == 0 ? TVI_ROOT : items[folder.parent];
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = &label[0];
    insert.item.lParam = static_cast<LPARAM>(i);
    items.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
  }
  if (!items.empty()) {
    TreeView_Expand(tree_, items[0], TVE_EXPAND);
    TreeView_SelectItem(tree_, items[0]);
  }
  filling_ = false;
}

// The list keeps its selection by row index, and after a change that index stands for another
// entry, so the selection is cleared before the new count is set. Callers that want to keep it
// take selectedNumbers before the change and call reselect after this.
void MainWindow::refreshRows() {
  ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemCountEx(list_, static_cast<int>(model_.rowCount()), 0);
  InvalidateRect(list_, nullptr, TRUE);
  updateSortArrows();
  updateStatus();
}

void MainWindow::updateSortArrows() {
  HWND header = ListView_GetHeader(list_);
  for (int i = 0; i < 4; ++i) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, i, &item);
    // Both arrows come off every column first, so that at most the sorted one carries an arrow.
    // The comparison below needs the Column values to equal the indexes of the list's columns.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (model_.sorted() && static_cast<int>(model_.sortColumn()) == i) {
      item.fmt |= model_.ascending() ? HDF_SORTUP : HDF_SORTDOWN;
    }
    Header_SetItem(header, i, &item);
  }
}

void MainWindow::updateStatus() {
  std::wstring line;
  if (archivePath_.empty()) {
    line = text(IDS_STATUS_READY);
  } else {
    line = resources_.format(IDS_STATUS_ARCHIVE,
                             {groupedNumber(model_.listing().entries.size()), groupedNumber(model_.rowCount()),
                              groupedNumber(model_.totalSize()), groupedNumber(model_.totalStoredSize()),
                              std::to_wstring(model_.listing().version)});
  }
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void MainWindow::updateCaption() {
  const std::wstring caption =
      archivePath_.empty() ? text(IDS_APP_TITLE) : resources_.format(IDS_TITLE_WITH_FILE, {fileName(archivePath_)});
  SetWindowTextW(window_, caption.c_str());
}

// Deletes the folder with everything in it and reports nothing. A file that can't be deleted
// stays, and the folders above it stay too, as RemoveDirectoryW takes only an empty folder.
void MainWindow::removeTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Every folder lists itself and its parent; following them would never end and would reach
      // outside `path`.
      if (name == L"." || name == L"..") continue;
      const std::wstring inside = path + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(inside);
      } else {
        DeleteFileW(inside.c_str());
      }
    } while (FindNextFileW(search, &found));
    // Closed before the folder is removed, as an open search keeps the folder in use.
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

// The part after the last separator of either kind: C:\Games\data.pak gives data.pak. A path
// without one comes back whole, and one that ends in a separator gives an empty name.
std::wstring MainWindow::fileName(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace pakw
