// The code page's rules, held to one table of expected results in both
// builds: natively against our own code page 932 code, under Wine against
// the real CharNextA, _mbsicmp, lstrcmpiA and friends. The expected values
// were read from Wine with code page 932, which is the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(CodePage, LeadAndTrailBytes) {
  struct Case {
    unsigned byte;
    bool lead;
    bool trail;
  };
  const Case cases[] = {
      {0x00, false, false}, {0x3F, false, false}, {0x40, false, true},  {0x5C, false, true},
      {0x7E, false, true},  {0x7F, false, false}, {0x80, false, true},  {0x81, true, true},
      {0x9F, true, true},   {0xA0, false, true},  {0xB1, false, true},  {0xDF, false, true},
      {0xE0, true, true},   {0xFC, true, true},   {0xFD, false, false}, {0xFF, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(platform::isLeadByte(static_cast<unsigned char>(c.byte)), c.lead);
    EXPECT_EQ(platform::isTrailByte(static_cast<unsigned char>(c.byte)), c.trail);
  }
}

TEST(CodePage, EveryLeadByteOfTheCodePage) {
  for (unsigned b = 0; b < 256; ++b) {
    const bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(platform::isLeadByte(static_cast<unsigned char>(b)), expected) << b;
  }
}

TEST(CodePage, CharNextStepsWholeCharacters) {
  struct Case {
    const char* text;
    int at;
    int next;
  };
  const Case cases[] = {
      {"a", 0, 1},
      {"", 0, 0},                  // at the NUL: no step
      {"\x95\x5c" "a", 0, 2},      // trail byte 0x5C belongs to the character
      {"a\x81", 1, 2},             // a lead byte before the NUL is one byte
      {"\xb1\xb2", 0, 1},          // half-width katakana are single bytes
      {"\x82\x60\x82\x81", 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::charNext(c.text + c.at) - c.text, c.next);
  }
}

TEST(CodePage, CharPrevFindsTheCharacterStart) {
  struct Case {
    const char* text;
    int from;
    int prev;
  };
  const Case cases[] = {
      {"\x95\x5c\x95\x5c", 4, 2},  // from the NUL back onto a lead byte
      {"\x95\x5c\x95\x5c", 3, 2},  // from a trail byte onto its lead byte
      {"\x95\x5c\x95\x5c", 0, 0},  // at the start: stays
      {"a\x95\x5c", 3, 1},
      {"ab", 2, 1},
      {"\x5c\x95\x5c", 3, 1},      // a real backslash, then a double-byte character
      {"\x95\x95\x5c", 3, 2},      // 0x95 0x95 is a character; 0x5C stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::charPrev(c.text, c.text + c.from) - c.text, c.prev);
  }
}

TEST(CodePage, TextLength) {
  EXPECT_EQ(platform::textLength(nullptr), 0u);
  EXPECT_EQ(platform::textLength(""), 0u);
  EXPECT_EQ(platform::textLength("\x95\x5c" "ab"), 4u);
}

TEST(CodePage, CompareNoCaseMultibyte) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"NAME", "name", 0},
      {"names", "name", 1},
      {"name", "names", -1},
      {"", "", 0},
      {"_", "a", -1},                      // letters are compared in lower case
      {"[", "a", -1},
      {"\x82\x60", "\x82\x81", 0},         // full-width A and a
      {"\x82\x79", "\x82\x9a", 0},         // full-width Z and z
      {"\x82\x60", "a", 1},                // full-width is not half-width
      {"\x83\x9f", "\x83\xbf", 0},         // Greek Alpha and alpha
      {"\x84\x40", "\x84\x70", 0},         // Cyrillic A and a
      {"\x84\x60", "\x84\x91", 0},         // Cyrillic Ya and ya (past the gap at 0x847F)
      {"\x87\x54", "\xfa\x4a", 0},         // Roman numeral one: NEC and IBM codes
      {"\xed\x40", "\xfa\x5c", 0},         // NEC-selected IBM extension and the IBM code
      {"\xb1", "\x83\x41", -1},            // half-width katakana is not folded
      {"\x83\x41", "\x83\x40", 1},         // katakana A and small a differ
      {"\x81\x40", "\x82\x81", -1},
      {"a\x81", "a", 1},                   // a lone lead byte at the end counts
      {"\x81", "\x81\x40", -1},
      {"\x81", "a", 1},
      // A lead byte before the NUL compares as lead * 256: after every
      // single byte, half-width katakana and 0xFD-0xFF too.
      {"\x81", "\xa0", 1},
      {"\x81", "\xb1", 1},
      {"\x81", "\xdf", 1},
      {"\x81", "\xfd", 1},
      {"\x81", "\xff", 1},
      {"\xa0", "\x81", -1},
      {"a\x81", "a\xdf", 1},
      {"\x81", "\x82", -1},
      {"script\\product.ini", "SCRIPT\\PRODUCT.INI", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(sign(platform::compareNoCaseMultibyte(c.a, c.b)), c.expected);
  }
}

TEST(CodePage, OrderingOfArchiveNames) {
  // The order Wine's lstrcmpiA gives: punctuation before digits before
  // letters, no case, digits one by one, hyphen and apostrophe weighed last.
  const std::vector<std::string> expected = {
      "!.pak",  "_patch.pak", "~x.pak", "+.pak",     "1.pak",   "10.pak",    "9.pak",
      "a b.pak", "a.pak",     "a.pak.pak", "a_.pak", "A2.pak",  "aa.pak",    "ab.pak",
      "a'b.pak", "a-b.pak",   "B.pak",  "data.pak",  "DATA1.pak", "data-1.pak", "z.pak",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    for (size_t j = 0; j < expected.size(); ++j) {
      const int want = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(sign(platform::compareForOrdering(expected[i].c_str(), expected[j].c_str())), want)
          << expected[i] << " vs " << expected[j];
    }
  }
}

TEST(CodePage, OrderingDetails) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"a", "A", 0},
      {"ab", "a-b", -1},     // a hyphen only counts when all else is equal
      {"a-c", "ab", 1},
      {"a-b", "a'b", 1},     // the hyphen weighs more than the apostrophe
      {"ab-c", "a-bc", -1},  // the earlier hyphen sorts later
      {"a-b", "a--b", -1},
      {"-", "", 1},
      {" ", "-", 1},
      {"a-b-c", "ab-c", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(sign(platform::compareForOrdering(c.a, c.b)), c.expected);
  }
  // Double-byte names sort after every ASCII name.
  EXPECT_GT(platform::compareForOrdering("\x83\x41.pak", "z.pak"), 0);
  EXPECT_GT(platform::compareForOrdering("\xb1.pak", "~.pak"), 0);
}

TEST(CodePage, CopyCounted) {
  struct Case {
    const char* source;
    size_t count;
    std::string expected;  // the bytes of dest after the call, the rest '#'
  };
  const Case cases[] = {
      {"a\x95\x5c" "b", 2, std::string("a\0##", 4)},  // the cut character is left out
      {"a\x95\x5c" "b", 3, "a\x95\x5c#"},
      {"ab", 5, std::string("ab\0\0\0#", 6)},         // padded with NUL up to count
      {"\x95\x95\x5c", 2, "\x95\x95#"},               // 0x95 0x95 is a whole character
      {"abc", 0, "####"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string dest(c.expected.size(), '#');
    platform::copyCounted(&dest[0], c.source, c.count);
    EXPECT_EQ(dest, c.expected);
  }
}

TEST(CodePage, FindChar) {
  const char* text = "\x95\x5c" "a\\b";
  EXPECT_EQ(platform::findChar(text, '\\') - text, 3);    // not the trail byte at 1
  EXPECT_EQ(platform::findChar(text, 0x955c) - text, 0);
  EXPECT_EQ(platform::findChar(text, 0) - text, 5);       // the terminating NUL
  EXPECT_EQ(platform::findChar(text, 'z'), nullptr);
  const char* loneLead = "ab\x81";
  EXPECT_EQ(platform::findChar(loneLead, 'z'), nullptr);
}

TEST(CodePage, FindTextBeginsAtACharacter) {
  const char* text = "\x95\x5c" "a\\b";
  EXPECT_EQ(platform::findText(text, "\\") - text, 3);
  EXPECT_EQ(platform::findText(text, "\x5c" "a"), nullptr);
  EXPECT_EQ(platform::findText(text, ""), text);
  EXPECT_EQ(platform::findText(text, "\\b") - text, 3);
  EXPECT_EQ(platform::findText("abc", "abcd"), nullptr);
  const char* backslashes = "a\\\\\\b";
  EXPECT_EQ(platform::findText(backslashes, "\\\\") - backslashes, 1);
}

}  // namespace
