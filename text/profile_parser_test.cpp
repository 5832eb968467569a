#include "text/profile_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The section and key the launcher asks for. The literals are code page 932
// bytes (the sources are compiled with -fexec-charset=CP932).
const char kSection[] = "製品情報";
const char kKey[] = "name";
// What `value` holds before the call; a lookup that finds nothing leaves it.
const char kUntouched[] = "untouched";

struct Lookup {
  std::optional<std::string> value;  // nullopt: not found
  int32_t cursor;                    // profile's cursor offset afterwards
};

Lookup lookUp(const std::string& text, const char* section = kSection, const char* key = kKey,
              int32_t startAt = 0) {
  OCString profile(text.c_str());
  profile.setCursor(startAt);
  OCString value(kUntouched);
  getProfileValue(section, key, value, profile);

  Lookup result{std::nullopt, static_cast<int32_t>(profile.cursor() - profile.text())};
  if (std::string(value.text()) != kUntouched) {
    EXPECT_EQ(value.cursor(), value.text()) << "the value's cursor stands at its start";
    result.value = value.text();
  }
  return result;
}

struct Case {
  const char* what;
  std::string text;  // lines joined by "\r\n"
  std::optional<std::string> expected;
};

// Turns "\r\n" line ends into `ending`.
std::string withLineEnds(const std::string& text, const std::string& ending) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += ending;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

const std::vector<Case>& valueCases() {
  static const std::vector<Case> cases = {
      // Key lines and the cut into key and value.
      {"plain", "[製品情報]\r\nname=ABC", "ABC"},
      {"spaces around the equals sign make the key 'name '", "[製品情報]\r\nname = ABC", std::nullopt},
      {"spaces after the equals sign are skipped", "[製品情報]\r\nname=  ABC", "ABC"},
      {"tab, equals sign, tab", "[製品情報]\r\nname\t=\tABC", "ABC"},
      {"a trailing space belongs to the value", "[製品情報]\r\nname=ABC ", "ABC "},
      {"inner spaces belong to the value", "name=A B  C", "A B  C"},
      {"a tab ends the value", "[製品情報]\r\nname=ABC\tcomment = x", "ABC"},
      {"leading tabs are skipped", "\t\tname=ABC", "ABC"},
      {"a leading space belongs to the key", " name=ABC", std::nullopt},
      {"the whole key must match, not a prefix", "names=X\r\nnam=Y\r\nname=Z", "Z"},
      {"lines without a key are ignored", "name\r\n=X\r\n\t=X\r\n\t\t\r\nname=OK", "OK"},
      {"an empty value does not count", "name=\r\nname=XYZ", "XYZ"},
      {"nothing but tabs, spaces and equals signs is empty", "name= \t= \r\nname=XYZ", "XYZ"},
      {"the first matching line wins", "name=first\r\nname=second", "first"},

      // Escapes.
      {"backslash-n becomes a line feed", "name=a\\nb", "a\nb"},
      {"backslash-t ends the value", "name=a\\tb", "a"},
      {"a doubled backslash is no escape", "name=a\\\\nb", "a\\\nb"},
      {"an escaped tab before the value is skipped", "name=\\tABC", "ABC"},
      {"trail byte 0x5C before n is no escape", "name=\x83\x5Cn", "\x83\x5Cn"},

      // Sections.
      {"key lines above the first header count", "name=A\r\n[製品情報]\r\nname=B", "A"},
      {"a key line above the header, no such section", "name=A\r\n[other]\r\nx=1", "A"},
      {"another section is skipped", "[other]\r\nname=X\r\n[製品情報]\r\nname=Y", "Y"},
      {"a bracket in a value ends the skip", "[other]\r\ntitle=[x]\r\nname=X\r\n[製品情報]\r\nname=Y", "X"},
      {"a trail byte 0x5B is no bracket", "[other]\r\ntitle=\x81\x5B\r\nname=X\r\n[製品情報]\r\nname=Y", "Y"},
      {"another section with no bracket after it ends the search", "[other]\r\nname=X", std::nullopt},
      {"a line beginning with a space is no header", " [製品情報]\r\nname=Z", "Z"},
      {"spaces inside the brackets belong to the name", "[ 製品情報 ]\r\nname=X\r\n[製品情報]\r\nname=Y", "Y"},
      {"same, and no other bracket", "[ 製品情報 ]\r\nname=X", std::nullopt},
      {"no closing bracket: the last byte is dropped", "[製品情報\r\nname=X", std::nullopt},
      {"no closing bracket, one byte more", "[製品情報x\r\nname=X", "X"},
      {"text after the closing bracket is ignored", "[製品情報] trailing\r\nname=X", "X"},
      {"an empty header matches no section", "[]\r\nname=X\r\n[製品情報]\r\nname=Y", "Y"},
      {"a lone bracket is another section", "[\r\nname=X\r\n[製品情報]\r\nname=Y", "Y"},

      // Comments.
      {"a comment is passed over", "'name=X\r\nname=Y", "Y"},
      {"a comment that looks like a header", "'[other]\r\nname=Y", "Y"},

      // No lines at all.
      {"empty text", "", std::nullopt},
      {"only line ends", "\r\n\r\n\n\r", std::nullopt},
  };
  return cases;
}

TEST(ProfileParserTest, FindsValuesAsTheSyntaxSays) {
  for (const Case& c : valueCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lookUp(c.text).value, c.expected);
  }
}

TEST(ProfileParserTest, LineEndsOfEveryKindGiveTheSameResults) {
  for (const Case& c : valueCases()) {
    for (const char* ending : {"\n", "\r", "\n\n", "\r\r\n"}) {
      SCOPED_TRACE(std::string(c.what) + " with line end " + (ending[0] == '\n' ? "LF" : "CR"));
      EXPECT_EQ(lookUp(withLineEnds(c.text, ending)).value, c.expected);
    }
  }
}

TEST(ProfileParserTest, ACommentEndedByALoneCarriageReturnSwallowsUpToTheNextLineFeed) {
  EXPECT_EQ(lookUp("'c\r\nname=X\r\nname=Y").value, "X");
  EXPECT_EQ(lookUp("'c\rname=X\rname=Y\nname=Z").value, "Z");
  // No line feed after the comment: the cursor stays and the lines are read.
  EXPECT_EQ(lookUp("'c\rname=X").value, "X");
}

TEST(ProfileParserTest, NamesAndKeysIgnoreCaseIncludingFullWidthLetters) {
  struct CaseFold {
    const char* section;
    const char* key;
    const char* text;
    std::optional<std::string> expected;
  };
  const CaseFold cases[] = {
      {kSection, "NAME", "[製品情報]\r\nname=ABC", "ABC"},
      {kSection, "name", "[製品情報]\r\nNaMe=ABC", "ABC"},
      // After [other] the search jumps to the next header and reads on only
      // when that header names the wanted section.
      {"info", "name", "[other]\r\nname=B\r\n[INFO]\r\nname=A", "A"},
      {"ＩＮＦＯ", "name", "[other]\r\nname=B\r\n[ｉｎｆｏ]\r\nname=A", "A"},
      {"ＩＮＦＯ", "name", "[other]\r\nname=B\r\n[ｉｎｆ]\r\nname=A", std::nullopt},
      {kSection, "ｎａｍｅ", "[製品情報]\r\nＮＡＭＥ=full", "full"},
  };
  for (const CaseFold& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lookUp(c.text, c.section, c.key).value, c.expected);
  }
}

TEST(ProfileParserTest, LeavesTheCursorOnTheLastHeaderOfTheSectionOrWhereTheSearchStopped) {
  struct CursorCase {
    const char* what;
    std::string text;
    int32_t expectedCursor;
  };
  const CursorCase cases[] = {
      {"found below the header", "[製品情報]\r\nname=ABC", 0},
      {"found below a later header", "[a]\r\nx=1\r\n[製品情報]\r\nname=ABC", 10},
      {"a later header of the same name replaces the first",
       "[製品情報]\r\nx=1\r\n[製品情報]\r\nname=ABC", 17},
      {"not found, header met", "[製品情報]\r\nx=1", 0},
      {"found without a header: on the line end after the value", "name=A\r\nnext=B", 6},
      {"found on the last line", "x=1\r\nname=A", 11},
      {"not found, no header: at the end", "x=1\r\ny=2", 8},
      {"another section, no bracket after it: where the search stopped", "[a]\r\nx=1", 3},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lookUp(c.text).cursor, c.expectedCursor);
  }
}

TEST(ProfileParserTest, ASecondLookupOfTheSameSectionStartsAtItsHeader) {
  OCString profile("[a]\r\nname=wrong\r\n[製品情報]\r\nname=N\r\ntitle=T\r\n");
  OCString name;
  OCString title;
  getProfileValue(kSection, "name", name, profile);
  // The line name=wrong under [a] is passed over: the search jumps from [a]
  // to the next bracket.
  EXPECT_STREQ(name.text(), "N");
  getProfileValue(kSection, "title", title, profile);
  EXPECT_STREQ(title.text(), "T");
  EXPECT_EQ(profile.cursor() - profile.text(), 17);
}

TEST(ProfileParserTest, StartsOverOnceUnlessTheSectionWasMet) {
  const std::string text = "name=A\r\n[製品情報]\r\nfoo=1";
  const int32_t header = 8;
  const int32_t foo = 20;
  // From the middle of a section's lines: the end of the text sends the
  // search back to the start, where name=A is found.
  Lookup fromInside = lookUp(text, kSection, kKey, foo);
  EXPECT_EQ(fromInside.value, "A");
  EXPECT_EQ(fromInside.cursor, 6);
  // From the header of the wanted section: the search does not start over.
  Lookup fromHeader = lookUp(text, kSection, kKey, header);
  EXPECT_EQ(fromHeader.value, std::nullopt);
  EXPECT_EQ(fromHeader.cursor, header);
  // From a header of another section with no bracket after it: the search
  // ends there without starting over.
  EXPECT_EQ(lookUp("name=A\r\n[x]\r\nbar=2", kSection, kKey, 8).value, std::nullopt);
}

TEST(ProfileParserTest, AProfileWithoutABufferFindsNothing) {
  OCString profile;
  OCString value(kUntouched);
  getProfileValue(kSection, kKey, value, profile);
  EXPECT_STREQ(value.text(), kUntouched);
  EXPECT_EQ(profile.text(), nullptr);
  EXPECT_EQ(profile.cursor(), nullptr);
}

TEST(ProfileParserTest, AValueWithoutABufferStaysWithoutOneWhenNothingIsFound) {
  OCString profile("[製品情報]\r\nname=\r\n");
  OCString value;
  getProfileValue(kSection, kKey, value, profile);
  EXPECT_EQ(value.text(), nullptr);
}

}  // namespace
