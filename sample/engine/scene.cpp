/*
 * Turns the bytes of a scene description into a Scene, or into one Japanese message saying what is
 * wrong. parseScene takes the lines in order, remembers the current section and passes each entry
 * to that section's reader, which checks its form and range; the first error ends the reading.
 * Board keys gather in BoardKeys while tokens go straight into the scene, so sections may come in
 * any order: finish then holds the board against the window and the tokens against the board.
 * After a failure the scene may be partly filled.
 */
#include "scene.h"

#include "profile_text.h"

namespace scene {
namespace {

using profile_text::Line;
using profile_text::LineKind;
using profile_text::equalNoCase;

// Numbers of the file have at most this many digits: enough for any
// coordinate of the window, and no overflow to guard against.
constexpr size_t kMaxDigits = 4;

enum class Section { kNone, kScene, kBoard, kTokens, kText };

std::string at(const Line& line) { return std::to_string(line.number) + " 行目: "; }

// Digits alone pass, so a sign or an inner space is refused. Leading zeros count towards the
// length: "0012" is 12, "00012" fails. `out` changes only on success.
bool number(const std::string& text, int low, int high, int& out) {
  if (text.empty() || text.size() > kMaxDigits) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return false;
  out = value;
  return true;
}

bool colour(const std::string& text, Colour& out) {
  if (text.size() != 6) return false;
  Colour value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // Each digit moves the earlier ones up four bits, so "F0C828" ends as 0xF0C828, the first pair
    // on top.
    value = value << 4 | static_cast<Colour>(digit);
  }
  out = value;
  return true;
}

// Splits off the first `count` comma-separated fields of `value` (trimmed of
// spaces); the rest, if any, goes to `rest` untouched. False when there are
// fewer fields. A comma is never the second byte of a double-byte character,
// so the fields can be cut at any comma byte.
bool fields(const std::string& value, size_t count, std::vector<std::string>& out, std::string* rest) {
  out.clear();
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t comma = value.find(',', start);
    // Without `rest` the last field runs to the end of the value, commas included: "4,4,F0C828,1"
    // gives "F0C828,1" as its third field, which colour then refuses. With `rest`, a comma must
    // follow the last field too.
    const bool last = i + 1 == count && rest == nullptr;
    if (comma == std::string::npos && !last) return false;
    const size_t end = last ? value.size() : comma;
    std::string field = value.substr(start, end - start);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.erase(0, 1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    out.push_back(field);
    start = end + 1;
  }
  if (rest != nullptr) *rest = value.substr(start);
  return true;
}

// kNone also stands for an unknown name. parseScene refuses that at the header, so entry meets
// kNone only before the first section.
Section sectionNamed(const std::string& name) {
  if (equalNoCase(name, "scene")) return Section::kScene;
  if (equalNoCase(name, "board")) return Section::kBoard;
  if (equalNoCase(name, "tokens")) return Section::kTokens;
  if (equalNoCase(name, "text")) return Section::kText;
  return Section::kNone;
}

// What the file gave for the board, before the checks that need all of it.
struct BoardKeys {
  bool seen = false;
  // Whether the key was given: 0 is a valid `left`, so the number alone cannot tell finish whether
  // to centre the board.
  bool left = false;
  Board board;
};

// Checks each key by itself; a key given twice keeps its last value. Sixteen columns of 64 pixels
// pass here, and whether those 1024 pixels fit is for finish to say.
bool boardKey(const Line& line, BoardKeys& keys, std::string& why) {
  Board& board = keys.board;
  const std::string& key = line.name;
  const std::string& value = line.value;
  bool ok;
  if (equalNoCase(key, "columns")) {
    ok = number(value, 1, 16, board.columns);
  } else if (equalNoCase(key, "rows")) {
    ok = number(value, 1, 16, board.rows);
  } else if (equalNoCase(key, "cell")) {
    ok = number(value, 4, 64, board.cell);
  } else if (equalNoCase(key, "left")) {
    ok = number(value, 0, kWindowWidth - 1, board.left);
    keys.left = true;
  } else if (equalNoCase(key, "top")) {
    ok = number(value, 0, kWindowHeight - 1, board.top);
  } else if (equalNoCase(key, "pattern")) {
    ok = true;
    if (equalNoCase(value, "checker")) {
      board.pattern = Pattern::kChecker;
    } else if (equalNoCase(value, "stripes")) {
      board.pattern = Pattern::kStripes;
    } else if (equalNoCase(value, "plain")) {
      board.pattern = Pattern::kPlain;
    } else {
      why = at(line) + "pattern は checker、stripes、plain のどれかです。";
      return false;
    }
  } else if (equalNoCase(key, "colour1")) {
    ok = colour(value, board.colour1);
  } else if (equalNoCase(key, "colour2")) {
    ok = colour(value, board.colour2);
  } else {
    why = at(line) + "[board] に " + key + " というキーはありません。";
    return false;
  }
  if (!ok) why = at(line) + key + " の値 " + value + " が正しくありません。";
  return ok;
}

// The key's name is not looked at, so names may repeat; the tokens keep the order of their lines.
bool tokenEntry(const Line& line, Scene& out, std::string& why) {
  if (out.tokens.size() == kMaxTokens) {
    why = at(line) + "駒は " + std::to_string(kMaxTokens) + " 個までです。";
    return false;
  }
  std::vector<std::string> parts;
  Token token;
  // Against the board once all of it is known.
  if (!fields(line.value, 3, parts, nullptr) || !number(parts[0], 1, 16, token.column) ||
      !number(parts[1], 1, 16, token.row) || !colour(parts[2], token.colour)) {
    why = at(line) + "駒は「列,行,色」で書きます (例: 4,4,F0C828)。";
    return false;
  }
  out.tokens.push_back(token);
  return true;
}

bool textEntry(const Line& line, Scene& out, std::string& why) {
  if (out.lines.size() == kMaxTextLines) {
    why = at(line) + "文字の行は " + std::to_string(kMaxTextLines) + " 行までです。";
    return false;
  }
  std::vector<std::string> parts;
  TextLine text;
  // The text is what follows the third comma, so it may hold commas itself, and a space right
  // after that comma stays part of it.
  if (!fields(line.value, 3, parts, &text.text) || !number(parts[0], 0, kWindowWidth - 1, text.x) ||
      !number(parts[1], 0, kWindowHeight - 1, text.y) || !colour(parts[2], text.colour)) {
    why = at(line) + "文字の行は「x,y,色,文」で書きます (例: 20,20,FFFFFF,こんにちは)。";
    return false;
  }
  // Counted in bytes: a double-byte character takes two of them.
  if (text.text.empty() || text.text.size() > kMaxTextBytes) {
    why = at(line) + "文は 1 から " + std::to_string(kMaxTextBytes) + " バイトです。";
    return false;
  }
  out.lines.push_back(text);
  return true;
}

bool entry(const Line& line, Section section, Scene& out, BoardKeys& board, std::string& why) {
  switch (section) {
    case Section::kNone:
      why = at(line) + "キー " + line.name + " が節の外にあります。";
      return false;
    case Section::kScene:
      if (!equalNoCase(line.name, "background")) {
        why = at(line) + "[scene] に " + line.name + " というキーはありません。";
        return false;
      }
      if (!colour(line.value, out.background)) {
        why = at(line) + "background の値 " + line.value + " が正しくありません。";
        return false;
      }
      return true;
    case Section::kBoard:
      return boardKey(line, board, why);
    case Section::kTokens:
      return tokenEntry(line, out, why);
    case Section::kText:
      return textEntry(line, out, why);
  }
  return false;
}

// The checks that need the whole file.
bool finish(BoardKeys& keys, Scene& out, std::string& why) {
  Board& board = keys.board;
  // number refuses 0 for these three keys, so a 0 here means the key was not given.
  if (!keys.seen || board.columns == 0 || board.rows == 0 || board.cell == 0) {
    why = "[board] の columns、rows、cell がありません。";
    return false;
  }
  const int width = board.columns * board.cell;
  const int height = board.rows * board.cell;
  // Half of the width left over goes to the left side, rounded down. A board wider than the window
  // gets 0 and fails the next check.
  if (!keys.left) board.left = width < kWindowWidth ? (kWindowWidth - width) / 2 : 0;
  if (board.left + width > kWindowWidth || board.top + height > kWindowHeight) {
    why = "盤が窓 (" + std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + ") に収まりません。";
    return false;
  }
  for (size_t i = 0; i < out.tokens.size(); ++i) {
    // Columns and rows count from 1, and tokenEntry has refused 0: on a board of 8 columns, 8 is
    // the last and 9 lies outside.
    if (out.tokens[i].column > board.columns || out.tokens[i].row > board.rows) {
      // A Token keeps no line number, so the message counts tokens from 1 in file order.
      why = std::to_string(i + 1) + " 番目の駒が盤の外にあります。";
      return false;
    }
  }
  out.board = board;
  return true;
}

}  // namespace

bool parseScene(const std::string& bytes, Scene& out, std::string& why) {
  // Starts from an empty scene, so tokens and lines of an earlier parse neither remain nor count
  // towards the limits.
  out = Scene();
  BoardKeys board;
  Section section = Section::kNone;
  for (const Line& line : profile_text::splitLines(bytes)) {
    // Comes before the kind is looked at, so bad bytes are refused even in a comment, and the
    // messages below quote only names and values that passed.
    if (!line.validText) {
      why = at(line) + "シフト JIS の文字でないバイトがあります。";
      return false;
    }
    switch (line.kind) {
      case LineKind::kBlank:
        break;
      case LineKind::kMalformed:
        why = at(line) + "節「[名前]」でもキー「名前=値」でもありません。";
        return false;
      case LineKind::kSection:
        // A section may be opened again later: its entries add to what `out` and `board` already
        // hold.
        section = sectionNamed(line.name);
        if (section == Section::kNone) {
          why = at(line) + "[" + line.name + "] という節はありません。";
          return false;
        }
        if (section == Section::kBoard) board.seen = true;
        break;
      case LineKind::kEntry:
        if (!entry(line, section, out, board, why)) return false;
        break;
    }
  }
  return finish(board, out, why);
}

}  // namespace scene
