// Fuzzes the sample engine's scene reader (sample/engine/scene.h) over
// arbitrary file bytes, as a damaged or hostile sample.pak would hand them
// over. Besides the sanitizers, the harness checks what a scene that is
// accepted promises the window: the board inside the window, every token on
// the board, no more tokens and lines than allowed, and each line of text
// code page 932 text of 1 to kMaxTextBytes bytes, placed inside the window.
// A refused scene always says why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sample/engine/profile_text.h"
#include "sample/engine/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  scene::Scene out;
  std::string why;
  if (!scene::parseScene(bytes, out, why)) {
    if (why.empty()) abort();
    return 0;
  }
  const scene::Board& b = out.board;
  if (b.columns < 1 || b.rows < 1 || b.cell < 1 || b.left < 0 || b.top < 0 ||
      b.left + b.columns * b.cell > scene::kWindowWidth || b.top + b.rows * b.cell > scene::kWindowHeight) {
    abort();
  }
  if (out.tokens.size() > scene::kMaxTokens || out.lines.size() > scene::kMaxTextLines) abort();
  for (const scene::Token& t : out.tokens) {
    if (t.column < 1 || t.column > b.columns || t.row < 1 || t.row > b.rows || t.colour > 0xFFFFFFu) abort();
  }
  for (const scene::TextLine& line : out.lines) {
    if (line.text.empty() || line.text.size() > scene::kMaxTextBytes || !profile_text::isCodePage932Text(line.text) ||
        line.x < 0 || line.x >= scene::kWindowWidth || line.y < 0 || line.y >= scene::kWindowHeight) {
      abort();
    }
  }
  return 0;
}
