// What the window shows: the scene's board and tokens, painted, and its
// lines of text as static child controls, drawn by the controls
// themselves. A line is thus also a window whose text any program reads
// back with GetWindowTextW, in UTF-16 converted from code page 932: the
// test of the sample game reads the scene that way.
//
// Control ids: the scene's lines from kFirstLineId on, in the scene's
// order; the launcher's title (the caption, repeated at the foot of the
// window) kTitleId.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "scene.h"

namespace scene_view {

constexpr int kTitleId = 99;
constexpr int kFirstLineId = 100;

struct Line {
  int x = 0;
  int y = 0;
  scene::Colour colour = 0;
  std::wstring text;
};

struct View {
  scene::Colour background = 0;
  bool hasBoard = false;
  scene::Board board;
  std::vector<scene::Token> tokens;
  std::vector<Line> lines;
};

View fromScene(const scene::Scene& scene);

// In place of the scene: which file could not be read (`name`, code page
// 932) and why (`why`, code page 932), in two lines.
View failure(const char* name, const std::string& why);

// The text lines' controls, children of `window`, in `font`; the
// launcher's title (code page 932) at the foot of the window.
void createControls(HWND window, const View& view, const std::string& title, HFONT font);

// The background, the board and the tokens, in the client area
// `width` x `height`.
void paint(HDC dc, const View& view, int width, int height);

// The colour of the text of control `id`.
COLORREF textColour(const View& view, int id);

}  // namespace scene_view
