// The scene the engine's window shows, as script\scene.ini describes it:
// profile text in code page 932. The notes after `;` below explain the
// keys; in the file a comment is a line of its own, starting with `;`.
//
//   [scene]
//   background=182040           ; the window's colour, RRGGBB (optional)
//   [board]
//   columns=8                   ; 1 to 16
//   rows=8                      ; 1 to 16
//   cell=40                     ; a cell's side in pixels, 4 to 64
//   left=120                    ; optional: centred across the window
//   top=90                      ; optional: 0
//   pattern=checker             ; checker (the default), stripes (rows
//                               ; alternate) or plain (colour2 lines
//                               ; between the cells)
//   colour1=28964A              ; cells of the pattern's first kind
//   colour2=50BE6E              ; and of its second
//   [tokens]
//   gold=4,4,F0C828             ; column, row (from 1), colour
//   [text]
//   title=20,20,FFFFFF,盤と駒   ; x, y, colour, the line as it is shown
//
// Each key of [tokens] is one token and each key of [text] one line, in
// the order of the file; their names are for the reader. Letter case in
// section names and keys does not matter. The board lies inside the
// window (kWindowWidth x kWindowHeight) and the tokens on the board.
//
// Every value is checked: a missing [board] or board size, an unknown
// section or key, a number or colour that is not one, a value out of its
// range, too many tokens or lines, a line of text too long or not code
// page 932 text, and any line that is neither a section, a key nor a
// comment make the whole scene unreadable, with the reason (Japanese, code
// page 932) naming the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scene {

// The window's client area in pixels.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;

constexpr size_t kMaxTokens = 64;
constexpr size_t kMaxTextLines = 32;
constexpr size_t kMaxTextBytes = 200;

// 0xRRGGBB.
using Colour = uint32_t;

enum class Pattern { kChecker, kStripes, kPlain };

struct Board {
  int columns = 0;
  int rows = 0;
  int cell = 0;
  int left = 0;  // resolved: centred when the file gives none
  int top = 0;
  Pattern pattern = Pattern::kChecker;
  Colour colour1 = 0x28964A;
  Colour colour2 = 0x50BE6E;
};

struct Token {
  int column = 0;  // from 1
  int row = 0;
  Colour colour = 0;
};

struct TextLine {
  int x = 0;
  int y = 0;
  Colour colour = 0;
  std::string text;  // code page 932
};

struct Scene {
  Colour background = 0x182040;
  Board board;
  std::vector<Token> tokens;
  std::vector<TextLine> lines;
};

// Fills `out` from the file's bytes; false with the reason in `why` when
// the bytes do not describe a scene (`out` is then unspecified).
bool parseScene(const std::string& bytes, Scene& out, std::string& why);

}  // namespace scene
