// The scene file's reader: what a good file gives, and the reason a bad one
// is refused, as the window shows it.

#include "sample/engine/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scene::Pattern;
using scene::Scene;

const std::string kBoard = "[board]\r\ncolumns=8\r\nrows=8\r\ncell=40\r\n";

// EXPECT_TRUE does not stop the test, so after a refused file the caller still gets `out` and goes
// on to its own checks; the parser's reason is printed with the failure.
Scene parsed(const std::string& bytes) {
  Scene out;
  std::string why;
  EXPECT_TRUE(scene::parseScene(bytes, out, why)) << why;
  return out;
}

TEST(SceneTest, ABoardAloneTakesTheDefaults) {
  const Scene s = parsed(kBoard);
  EXPECT_EQ(s.background, 0x182040u);
  EXPECT_EQ(s.board.columns, 8);
  EXPECT_EQ(s.board.rows, 8);
  EXPECT_EQ(s.board.cell, 40);
  // Without left, the board is centred across the window: (640 - 320) / 2 = 160. Without top it is
  // not centred but starts at 0.
  EXPECT_EQ(s.board.left, (scene::kWindowWidth - 8 * 40) / 2);
  EXPECT_EQ(s.board.top, 0);
  EXPECT_EQ(s.board.pattern, Pattern::kChecker);
  EXPECT_TRUE(s.tokens.empty());
  EXPECT_TRUE(s.lines.empty());
}

TEST(SceneTest, ReadsEveryKeyInAnyCaseWithCommentsSpacesAndBareLineFeeds) {
  const Scene s = parsed(
      "; a comment\n"
      "  ; an indented one\r\n"
      "\r\n"
      "[Scene]\n"
      "BACKGROUND = 0a0B0c\n"
      "[ board ]\r\n"
      "columns=3\r\nRows=2\r\ncell = 10\r\nleft=5\r\ntop=7\r\npattern=Stripes\r\n"
      "colour1=FFFFFF\r\ncolour2=000000\r\n"
      "[tokens]\r\n"
      "a = 3, 2 ,ff0000\r\n"
      "b=1,1,00FF00\r\n"
      "[text]\r\n"
      "first=0,479,123456,表示, commas, [brackets] = and ソ\r\n"
      "second=639,0,FFFFFF, leading space kept\r\n");
  // Hex digits count the same in either case, mixed within one value too.
  EXPECT_EQ(s.background, 0x0A0B0Cu);
  EXPECT_EQ(s.board.columns, 3);
  EXPECT_EQ(s.board.rows, 2);
  EXPECT_EQ(s.board.cell, 10);
  EXPECT_EQ(s.board.left, 5);
  EXPECT_EQ(s.board.top, 7);
  EXPECT_EQ(s.board.pattern, Pattern::kStripes);
  EXPECT_EQ(s.board.colour1, 0xFFFFFFu);
  EXPECT_EQ(s.board.colour2, 0x000000u);
  // Spaces around a token's fields are dropped. Columns and rows count from 1, so 3,2 is the last
  // cell of this 3 by 2 board.
  ASSERT_EQ(s.tokens.size(), 2u);
  EXPECT_EQ(s.tokens[0].column, 3);
  EXPECT_EQ(s.tokens[0].row, 2);
  EXPECT_EQ(s.tokens[0].colour, 0xFF0000u);
  EXPECT_EQ(s.tokens[1].colour, 0x00FF00u);
  ASSERT_EQ(s.lines.size(), 2u);
  EXPECT_EQ(s.lines[0].x, 0);
  // Positions count from 0: 479 is the last y inside the window, and the second line's 639 the
  // last x.
  EXPECT_EQ(s.lines[0].y, 479);
  EXPECT_EQ(s.lines[0].colour, 0x123456u);
  // 表 and ソ end in 0x5C, the backslash's byte: the text is kept as it is.
  EXPECT_EQ(s.lines[0].text, "表示, commas, [brackets] = and ソ");
  // Only the first three commas split a line of text. What follows the third is taken untouched,
  // with its leading space and further commas.
  EXPECT_EQ(s.lines[1].text, " leading space kept");
}

// The board fills the window's height exactly, 16 * 30 = 480 from top 0, and is centred at left
// (640 - 480) / 2 = 80.
TEST(SceneTest, TheLimitsThemselvesAreAccepted) {
  std::string bytes = "[board]\r\ncolumns=16\r\nrows=16\r\ncell=30\r\ntop=0\r\n[tokens]\r\n";
  // The same key and the same cell each time: repeats are neither refused nor merged, or the count
  // below would fall short.
  for (size_t i = 0; i < scene::kMaxTokens; ++i) bytes += "t=16,16,000000\r\n";
  bytes += "[text]\r\n";
  for (size_t i = 0; i < scene::kMaxTextLines; ++i) {
    bytes += "l=0,0,000000," + std::string(scene::kMaxTextBytes, 'x') + "\r\n";
  }
  const Scene s = parsed(bytes);
  EXPECT_EQ(s.board.left, (scene::kWindowWidth - 16 * 30) / 2);
  EXPECT_EQ(s.tokens.size(), scene::kMaxTokens);
  EXPECT_EQ(s.lines.size(), scene::kMaxTextLines);
}

// `why` is compared whole, so a reason's wording, line number and quoted value are all part of
// what the parser must keep.
struct BadCase {
  const char* what;
  std::string bytes;
  std::string why;
};

std::vector<BadCase> badCases() {
  std::string manyTokens = kBoard + "[tokens]\r\n";
  for (size_t i = 0; i <= scene::kMaxTokens; ++i) manyTokens += "t=1,1,000000\r\n";
  std::string manyLines = kBoard + "[text]\r\n";
  for (size_t i = 0; i <= scene::kMaxTextLines; ++i) manyLines += "l=0,0,000000,x\r\n";
  // A fault within one line is reported with that line's number, ahead of missing keys: columns=8x
  // is named although rows and cell are absent too. A board that is incomplete or does not fit has
  // no line number (left=400 puts its right edge at 400 + 320 = 720, past 640), and a token off
  // the board is named by its order. The limits 64, 32, 200 and 640x480 are written out in the
  // expected texts, so a change to the parser's constants must be made here as well.
  return {
      {"an empty file", "", "[board] の columns、rows、cell がありません。"},
      {"no cell", "[board]\r\ncolumns=8\r\nrows=8\r\n", "[board] の columns、rows、cell がありません。"},
      {"a key above every section", "columns=8\r\n" + kBoard, "1 行目: キー columns が節の外にあります。"},
      {"an unknown section", kBoard + "[boards]\r\n", "5 行目: [boards] という節はありません。"},
      {"an unknown key", kBoard + "colour=FFFFFF\r\n", "5 行目: [board] に colour というキーはありません。"},
      {"an unknown key of [scene]", "[scene]\r\ncolour=FFFFFF\r\n", "2 行目: [scene] に colour というキーはありません。"},
      {"a line without an equals sign", kBoard + "columns\r\n",
       "5 行目: 節「[名前]」でもキー「名前=値」でもありません。"},
      {"an empty key", kBoard + "=8\r\n", "5 行目: 節「[名前]」でもキー「名前=値」でもありません。"},
      {"text after a section's bracket", "[board] x\r\n", "1 行目: 節「[名前]」でもキー「名前=値」でもありません。"},
      // ‐ is 0x81 0x5D: its second byte is the closing bracket's, which
      // does not close the section.
      {"a bracket that is half of a character", "[‐\r\n", "1 行目: 節「[名前]」でもキー「名前=値」でもありません。"},
      {"a section named with such a character", "[‐]\r\n", "1 行目: [‐] という節はありません。"},
      {"a number with a letter", "[board]\r\ncolumns=8x\r\n", "2 行目: columns の値 8x が正しくありません。"},
      {"a negative number", "[board]\r\ncolumns=-1\r\n", "2 行目: columns の値 -1 が正しくありません。"},
      {"zero columns", "[board]\r\ncolumns=0\r\n", "2 行目: columns の値 0 が正しくありません。"},
      {"17 rows", "[board]\r\nrows=17\r\n", "2 行目: rows の値 17 が正しくありません。"},
      {"a cell of 3", "[board]\r\ncell=3\r\n", "2 行目: cell の値 3 が正しくありません。"},
      {"more digits than a number has", "[board]\r\ncolumns=99999999999999999999\r\n",
       "2 行目: columns の値 99999999999999999999 が正しくありません。"},
      {"an empty number", "[board]\r\ntop=\r\n", "2 行目: top の値  が正しくありません。"},
      {"a colour of five digits", "[board]\r\ncolour1=12345\r\n", "2 行目: colour1 の値 12345 が正しくありません。"},
      {"a colour with a letter past F", "[scene]\r\nbackground=GG0000\r\n",
       "2 行目: background の値 GG0000 が正しくありません。"},
      {"an unknown pattern", "[board]\r\npattern=dots\r\n", "2 行目: pattern は checker、stripes、plain のどれかです。"},
      {"a board wider than the window", "[board]\r\ncolumns=16\r\nrows=1\r\ncell=64\r\n",
       "盤が窓 (640x480) に収まりません。"},
      {"a board pushed out of the window", kBoard + "left=400\r\n", "盤が窓 (640x480) に収まりません。"},
      {"a board pushed below the window", kBoard + "top=200\r\n", "盤が窓 (640x480) に収まりません。"},
      {"a token off the board", kBoard + "[tokens]\r\na=1,1,000000\r\nb=9,1,000000\r\n",
       "2 番目の駒が盤の外にあります。"},
      {"a token without its colour", kBoard + "[tokens]\r\na=4,4\r\n",
       "6 行目: 駒は「列,行,色」で書きます (例: 4,4,F0C828)。"},
      {"a token with a field too many", kBoard + "[tokens]\r\na=4,4,000000,1\r\n",
       "6 行目: 駒は「列,行,色」で書きます (例: 4,4,F0C828)。"},
      {"too many tokens", manyTokens, std::to_string(6 + scene::kMaxTokens) + " 行目: 駒は 64 個までです。"},
      {"a line without its text", kBoard + "[text]\r\na=20,20,FFFFFF\r\n",
       "6 行目: 文字の行は「x,y,色,文」で書きます (例: 20,20,FFFFFF,こんにちは)。"},
      {"a line with empty text", kBoard + "[text]\r\na=20,20,FFFFFF,\r\n", "6 行目: 文は 1 から 200 バイトです。"},
      {"a line outside the window", kBoard + "[text]\r\na=640,0,FFFFFF,x\r\n",
       "6 行目: 文字の行は「x,y,色,文」で書きます (例: 20,20,FFFFFF,こんにちは)。"},
      {"a line of 201 bytes", kBoard + "[text]\r\na=0,0,FFFFFF," + std::string(201, 'x') + "\r\n",
       "6 行目: 文は 1 から 200 バイトです。"},
      {"too many lines", manyLines, std::to_string(6 + scene::kMaxTextLines) + " 行目: 文字の行は 32 行までです。"},
      {"a lead byte at the end of a line", kBoard + "[text]\r\na=0,0,FFFFFF,x\x82\r\n",
       "6 行目: シフト JIS の文字でないバイトがあります。"},
      {"a lead byte before a byte that cannot follow it", "[text\x81\x20]\r\n",
       "1 行目: シフト JIS の文字でないバイトがあります。"},
      {"a byte no character has", kBoard + "\xFF\r\n", "5 行目: シフト JIS の文字でないバイトがあります。"},
      // What a damaged compressed entry reads as: zeros to its size.
      {"zeros", kBoard + std::string(16, '\0'), "5 行目: シフト JIS の文字でないバイトがあります。"},
  };
}

TEST(SceneTest, ABadFileIsRefusedWithItsReason) {
  for (const BadCase& c : badCases()) {
    SCOPED_TRACE(c.what);
    Scene out;
    std::string why;
    // Only the refusal and its reason are checked; what the parser leaves in `out` after a failure
    // is not, so each case starts with a fresh Scene.
    EXPECT_FALSE(scene::parseScene(c.bytes, out, why));
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
