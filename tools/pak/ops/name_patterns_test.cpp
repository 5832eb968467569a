#include "tools/pak/ops/name_patterns.h"

#include <gtest/gtest.h>

namespace {

using pak_tool::excludedBy;
using pak_tool::patternMatches;

TEST(NamePatterns, Matches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", "dir\\a.txt", true},       // '*' crosses '\'
      {"*.TXT", "a.txt", true},            // folded as the launcher folds
      {"data/*.ini", "DATA\\x.ini", true},  // '/' is '\'
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"?.txt", "\x95\x5C.txt", true},    // 表: one character, trail byte 0x5C
      {"\x95*", "\x95\x5C", false},        // a lone lead byte is no prefix of 表
      {"*\\readme", "\x95\x5C\\readme", true},
      {"[ab].txt", "b.txt", true},
      {"[!ab].txt", "b.txt", false},
      {"[^ab].txt", "c.txt", true},
      {"[a-c]x", "Bx", true},              // the set folds too
      {"[a-c]x", "dx", false},
      {"a[1].txt", "a[1].txt", false},     // a set matches one character of it
      {"a[.txt", "a[.txt", true},          // '[' without ']' stands for itself
      {"*", "", true},
      {"", "", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"\x82\x60*", "\x82\x81.txt", true}, // full-width A folds to a
  };
  for (const Case& c : cases) {
    EXPECT_EQ(patternMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

TEST(NamePatterns, ExcludeMatchesAnyRunOfComponents) {
  const std::vector<std::string> path = {"data", "tmp", "x.bak"};
  EXPECT_TRUE(excludedBy("*.bak", path));
  EXPECT_TRUE(excludedBy("tmp", path));           // a folder on the way
  EXPECT_TRUE(excludedBy("data\\tmp", path));
  EXPECT_TRUE(excludedBy("tmp/x.bak", path));
  EXPECT_FALSE(excludedBy("mp", path));           // whole components only
  EXPECT_FALSE(excludedBy("x", path));
}

}  // namespace
