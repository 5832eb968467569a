/*
 * Turns a parsed scene, or the reason it could not be read, into a View, and shows that View in
 * two ways. createControls makes a child window for each line of text and for the title, while
 * paint draws the rest with GDI. textColour finds a control's line from its id by position, so
 * view.lines must keep its order once the controls exist.
 */
#include "scene_view.h"

#include "wide_text.h"

namespace scene_view {
namespace {

constexpr scene::Colour kTitleColour = 0xF0C828;
constexpr int kMargin = 20;
// The title's line: one line of the font above the foot.
constexpr int kTitleFromBottom = 36;

COLORREF rgb(scene::Colour colour) { return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF); }

// FillRect leaves out the right and bottom edges, so neighbouring cells share no pixel and a width
// of 1 draws a one-pixel line.
void fill(HDC dc, int left, int top, int right, int bottom, scene::Colour colour) {
  const RECT r{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(rgb(colour));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A static control sized to its text, wrapped at the window's right margin.
void addLine(HWND window, HDC measuring, int id, int x, int y, const std::wstring& text, HFONT font) {
  // A line at x 120 gets 640 - 20 - 120 = 500 pixels to wrap in; past x 600 the width is held at
  // 20.
  RECT box{0, 0, scene::kWindowWidth - kMargin - x, 0};
  if (box.right < kMargin) box.right = kMargin;
  DrawTextW(measuring, text.c_str(), static_cast<int>(text.size()), &box,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
  HWND control = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, x, y,
                                 box.right - box.left, box.bottom - box.top, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (control != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace

View fromScene(const scene::Scene& scene) {
  View view;
  view.background = scene.background;
  view.hasBoard = true;
  view.board = scene.board;
  view.tokens = scene.tokens;
  for (const scene::TextLine& line : scene.lines) {
    view.lines.push_back({line.x, line.y, line.colour, wide_text::from932(line.text)});
  }
  return view;
}

// hasBoard stays false, so paint stops after the background.
View failure(const char* name, const std::string& why) {
  View view;
  view.background = 0x301818;
  view.lines.push_back({kMargin, kMargin, 0xFFFFFF,
                        wide_text::from932(std::string("場面のファイル ") + name + " を読めません。")});
  view.lines.push_back({kMargin, kMargin + 32, 0xFF8080, wide_text::from932("理由: " + why)});
  return view;
}

void createControls(HWND window, const View& view, const std::string& title, HFONT font) {
  HDC dc = GetDC(window);
  // DrawTextW measures with the font selected in the DC, so it must be the one the controls get.
  HGDIOBJ old = SelectObject(dc, font);
  for (size_t i = 0; i < view.lines.size(); ++i) {
    const Line& line = view.lines[i];
    addLine(window, dc, kFirstLineId + static_cast<int>(i), line.x, line.y, line.text, font);
  }
  addLine(window, dc, kTitleId, kMargin, scene::kWindowHeight - kTitleFromBottom, wide_text::from932(title), font);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
}

void paint(HDC dc, const View& view, int width, int height) {
  fill(dc, 0, 0, width, height, view.background);
  if (!view.hasBoard) return;
  const scene::Board& b = view.board;
  for (int row = 0; row < b.rows; ++row) {
    for (int column = 0; column < b.columns; ++column) {
      // Row 0, column 1 has the odd sum 1 and takes colour2 in a checker, but colour1 in stripes.
      const bool first = b.pattern == scene::Pattern::kChecker ? (row + column) % 2 == 0
                         : b.pattern == scene::Pattern::kStripes ? row % 2 == 0
                                                                 : true;
      const int left = b.left + column * b.cell;
      const int top = b.top + row * b.cell;
      fill(dc, left, top, left + b.cell, top + b.cell, first ? b.colour1 : b.colour2);
    }
  }
  if (b.pattern == scene::Pattern::kPlain) {
    // Plain cells are told apart by lines of the second colour.
    for (int i = 0; i <= b.columns; ++i) {
      // The last line falls just outside the cells: left 120 with 8 cells of 40 puts it at x 440,
      // after the last cell's pixel 439.
      const int x = b.left + i * b.cell;
      fill(dc, x, b.top, x + 1, b.top + b.rows * b.cell, b.colour2);
    }
    for (int i = 0; i <= b.rows; ++i) {
      const int y = b.top + i * b.cell;
      fill(dc, b.left, y, b.left + b.columns * b.cell, y + 1, b.colour2);
    }
  }
  // A tenth of the cell, but at least 1: 40 gives 4, and 4 gives 1 instead of 0.
  const int inset = b.cell / 10 > 0 ? b.cell / 10 : 1;
  for (const scene::Token& token : view.tokens) {
    HBRUSH brush = CreateSolidBrush(rgb(token.colour));
    HGDIOBJ old = SelectObject(dc, brush);
    // Tokens count from 1, so column 4 with 40-pixel cells starts 120 pixels from the board's
    // left.
    const int left = b.left + (token.column - 1) * b.cell;
    const int top = b.top + (token.row - 1) * b.cell;
    Ellipse(dc, left + inset, top + inset, left + b.cell - inset, top + b.cell - inset);
    SelectObject(dc, old);
    DeleteObject(brush);
  }
}

COLORREF textColour(const View& view, int id) {
  const size_t index = static_cast<size_t>(id - kFirstLineId);
  // The title's id lies below kFirstLineId and so gets kTitleColour, as does an id past the last
  // line.
  if (id >= kFirstLineId && index < view.lines.size()) return rgb(view.lines[index].colour);
  return rgb(kTitleColour);
}

}  // namespace scene_view
