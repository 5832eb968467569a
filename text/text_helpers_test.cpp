#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <new>
#include <typeinfo>
#include <string>
#include <vector>

#include "error/oc_exception.h"
#include "text/failing_allocation_test_util.h"

namespace {

using text_testing::FailingAllocation;

int cursorOffset(const OCString& s) {
  return s.cursor() == nullptr ? -1 : static_cast<int>(s.cursor() - s.text());
}

std::string textOf(const OCString& s) { return s.text() == nullptr ? "<none>" : s.text(); }

TEST(CharAtCursorTest, ReadsWholeCharacters) {
  const struct {
    const char* name;
    const char* text;
    int cursor;
    uint32_t code;
  } cases[] = {
      {"backslash", "a\\", 1, 0x5C},
      {"letter", "a\\", 0, 0x61},
      // The trail byte 0x5C is part of the character, never a backslash.
      {"double-byte character", "\x95\x5c", 0, 0x955C},
      {"trail byte that is a letter", "\x83\x61", 0, 0x8361},
      {"lead byte before the NUL", "a\x95", 1, 0},
      {"lead byte before a byte that is no trail", "\x95\x20", 0, 0},
      {"at the NUL", "ab", 2, 0},
      {"high single byte (half-width kana)", "\xB1", 0, 0xB1},
  };
  for (const auto& c : cases) {
    OCString s(c.text);
    s.setCursor(c.cursor);
    EXPECT_EQ(charAtCursor(s), c.code) << c.name;
    EXPECT_EQ(cursorOffset(s), c.cursor) << c.name;  // not moved
  }
  EXPECT_EQ(charAtCursor(OCString()), 0u);
}

// Calls nextToken until it gives null; records each token and the source's
// cursor after it.
struct Token {
  std::string text;
  int sourceCursor;
};
std::vector<Token> allTokens(OCString& source, const char* delimiters, int stepPast) {
  std::vector<Token> tokens;
  OCString token;
  while (const char* start = nextToken(source, token, delimiters, stepPast)) {
    EXPECT_EQ(std::string(start, static_cast<size_t>(token.length())), textOf(token));
    EXPECT_EQ(cursorOffset(token), 0);
    tokens.push_back({textOf(token), cursorOffset(source)});
  }
  return tokens;
}

TEST(NextTokenTest, CutsTokensAtDelimiters) {
  const struct {
    const char* name;
    const char* text;
    const char* delimiters;
    int stepPast;
    std::vector<std::string> tokens;
    std::vector<int> cursors;
  } cases[] = {
      // Leading, doubled and trailing delimiters give no empty tokens; the
      // cursor stops on the delimiter after each token.
      {"path", "\\a\\\\b\\", "\\", 0, {"a", "b"}, {2, 5}},
      {"lines", "one\r\n\r\ntwo\r\n", "\r\n", 0, {"one", "two"}, {3, 10}},
      {"last line without its end", "one\r\ntwo", "\r\n", 0, {"one", "two"}, {3, 8}},
      {"step past the delimiter", "a,b", ",", 1, {"a,", "b"}, {2, 3}},
      // A trail byte 0x5C does not split; the set's own double-byte
      // character does.
      {"trail byte equals a delimiter", "\x95\x5c\\x", "\\", 0, {"\x95\x5c", "x"}, {2, 4}},
      {"double-byte delimiter", "a\x81\x40" "b\\c", "\x81\x40", 0, {"a", "b\\c"}, {1, 6}},
      // A character broken at the very end: its lead byte is left out.
      {"broken character at the end", "ab\x95", ",", 0, {"ab"}, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString source(c.text);
    const std::vector<Token> tokens = allTokens(source, c.delimiters, c.stepPast);
    ASSERT_EQ(tokens.size(), c.tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].text, c.tokens[i]) << "token " << i;
      EXPECT_EQ(tokens[i].sourceCursor, c.cursors[i]) << "token " << i;
    }
  }
}

TEST(NextTokenTest, NoTokenLeavesSourceAndTokenAlone) {
  for (const char* text : {"", "\\\\\\"}) {
    OCString source(text);
    OCString token("kept");
    token.setCursor(2);
    const char* tokenBuffer = token.text();
    EXPECT_EQ(nextToken(source, token, "\\", 0), nullptr) << "'" << text << "'";
    EXPECT_EQ(cursorOffset(source), 0);
    EXPECT_EQ(token.text(), tokenBuffer);
    EXPECT_STREQ(token.text(), "kept");
    EXPECT_EQ(cursorOffset(token), 2);
  }
  OCString none;
  OCString token("kept");
  EXPECT_EQ(nextToken(none, token, "\\", 0), nullptr);
  EXPECT_STREQ(token.text(), "kept");
}

TEST(ReplaceAllTest, ReplacesEveryOccurrenceFromLeftToRight) {
  const struct {
    const char* name;
    const char* text;
    const char* find;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"slashes", "dir/sub/file", "/", "\\", "dir\\sub\\file"},
      {"two backslashes", "a\\\\b", "\\\\", "\\", "a\\b"},
      {"three backslashes", "a\\\\\\b", "\\\\", "\\", "a\\\\b"},
      {"four backslashes", "a\\\\\\\\b", "\\\\", "\\", "a\\\\b"},
      {"null replacement deletes", "a-b--c-", "-", nullptr, "abc"},
      {"escape to line feed", "\\n", "\\n", "\n", "\n"},
      {"escapes in a line", "a\\tb\\n", "\\t", "\t", "a\tb\\n"},
      {"replacement holding find", "aa", "a", "aa", "aaaa"},
      {"at both ends", "xmx", "x", "yy", "yymyy"},
      // The trail byte 0x5C of the double-byte character is not a match.
      {"trail byte is no backslash", "\x95\x5c\\\x95\x5c", "\\", "/", "\x95\x5c/\x95\x5c"},
      {"double-byte find", "a\x82\xa0" "b\x82\xa0", "\x82\xa0", "-", "a-b-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString s(c.text);
    s.setCursor(1);
    replaceAll(s, c.find, c.replacement);
    EXPECT_EQ(textOf(s), c.result);
    EXPECT_EQ(s.length(), static_cast<int32_t>(std::string(c.result).size()));
    EXPECT_EQ(cursorOffset(s), 0);
  }
}

TEST(ReplaceAllTest, ResultGetsAFreshBufferEvenWhenEmpty) {
  OCString s(std::string(200, 'x').c_str());
  EXPECT_EQ(s.capacity(), 256);
  replaceAll(s, "x", nullptr);
  ASSERT_NE(s.text(), nullptr);
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.capacity(), 64);
}

// Without a match, and with an empty find text (which would match everywhere
// without advancing), the text and its buffer stay; only the cursor moves to
// the start.
TEST(ReplaceAllTest, NoMatchKeepsTheBuffer) {
  for (const char* find : {"/", "abcd", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(find == nullptr ? "<null>" : find);
    OCString s("abc");
    s.setCursor(2);
    const char* buffer = s.text();
    replaceAll(s, find, "x");
    EXPECT_EQ(s.text(), buffer);
    EXPECT_STREQ(s.text(), "abc");
    EXPECT_EQ(s.capacity(), 64);
    EXPECT_EQ(cursorOffset(s), 0);
  }
  OCString none;
  replaceAll(none, "/", "\\");
  EXPECT_EQ(none.text(), nullptr);
  replaceAll(none, "", "\\");
  EXPECT_EQ(none.text(), nullptr);
}

// Allocations of replaceAll: 1 the scratch string, then its growth while the
// result is collected, last the copy of the result into the string.
TEST(ReplaceAllTest, RunningOutOfMemory) {
  const std::string sixty(60, 'a');

  // The scratch string cannot be made: bad_alloc passes, nothing changed.
  {
    OCString s(sixty.c_str());
    const char* buffer = s.text();
    FailingAllocation failing(1);
    EXPECT_THROW(replaceAll(s, "a", "xxx"), std::bad_alloc);
    EXPECT_EQ(s.text(), buffer);
    EXPECT_EQ(textOf(s), sixty);
  }

  // Collecting the 180-byte result outgrows the scratch string's 128 bytes:
  // that failure becomes a plain OCException with code 0 (no derived
  // error object). The string keeps its text.
  {
    OCString s(sixty.c_str());
    const char* buffer = s.text();
    bool caught = false;
    try {
      FailingAllocation failing(2);
      replaceAll(s, "a", "xxx");
    } catch (const OCException& e) {
      caught = true;
      EXPECT_EQ(typeid(e), typeid(OCException));
      EXPECT_EQ(e.code, 0u);
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(s.text(), buffer);
    EXPECT_EQ(textOf(s), sixty);
  }

  // The copy of the result fails: bad_alloc passes and the string is left
  // without a buffer.
  {
    OCString s("a-b");
    FailingAllocation failing(2);
    EXPECT_THROW(replaceAll(s, "-", "+"), std::bad_alloc);
    EXPECT_TRUE(failing.failed());
    EXPECT_EQ(s.text(), nullptr);
  }
}

}  // namespace
