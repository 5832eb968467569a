// The host layer's names: how stored names reach a terminal, how host file
// names become stored names, and which names one file system file shares.
#include <gtest/gtest.h>

#include "tools/pak/host.h"

namespace {

using pak_host::forTerminal;

// Every byte a terminal could act on, or that is no text, comes out as
// \xNN; text comes out as text of the output's encoding.
TEST(HostNames, TerminalEscaping) {
  struct Case {
    std::string stored;
    std::string posix;    // UTF-8
    std::string windows;  // the ANSI code page, 932 under the tests
  };
  const Case cases[] = {
      {"script\\product.ini", "script\\product.ini", "script\\product.ini"},
      // ESC [2K ESC [1G ... CR: the line a listing would have rewritten
      {"\x1b[2K\x1b[1Gfake_name.txt\r", "\\x1B[2K\\x1B[1Gfake_name.txt\\x0D", "\\x1B[2K\\x1B[1Gfake_name.txt\\x0D"},
      // an OSC title sequence, ended by BEL
      {"\x1b]0;owned\x07x", "\\x1B]0;owned\\x07x", "\\x1B]0;owned\\x07x"},
      {"tab\there\x7f", "tab\\x09here\\x7F", "tab\\x09here\\x7F"},
      {"\x95\x5C.txt", "\xE8\xA1\xA8.txt", "\x95\x5C.txt"},  // 表, trail byte 0x5C
      {"\xB1", "\xEF\xBD\xB1", "\xB1"},                      // half-width katakana
      {"a\x81", "a\\x81", "a\\x81"},                          // a lead byte at the end
      {"\x81\x1b[31m", "\\x81\\x1B[31m", "\\x81\\x1B[31m"},   // a lead byte does not swallow ESC
      {"\x80\xA0\xFD", "\\x80\\xA0\\xFD", "\\x80\\xA0\\xFD"},  // bytes that are no character
      {"\xF0\x40", "\\xF0\\x40", "\\xF0\\x40"},                // a user-defined character
      {"\x85\x40", "\\x85\\x40", "\\x85\\x40"},                // a well-formed pair with no character
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(forTerminal(c.stored), c.windows) << c.posix;
#else
    EXPECT_EQ(forTerminal(c.stored), c.posix) << c.posix;
#endif
  }
}

#ifndef _WIN32
TEST(HostNames, HostTextForTheTerminal) {
  struct Case {
    std::string host;
    std::string shown;
  };
  const Case cases[] = {
      {"src/\xE3\x82\xAC.txt", "src/\xE3\x82\xAC.txt"},
      {"src/\x1b]2;x\x07", "src/\\x1B]2;x\\x07"},
      {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},        // C1 CSI
      {"a\xE2\x80\xAE" "txt", "a\\xE2\\x80\\xAEtxt"},  // RIGHT-TO-LEFT OVERRIDE
      {"bad\xFF", "bad\\xFF"},
      {"over\xC0\xAF", "over\\xC0\\xAF"},           // an overlong '/'
  };
  for (const Case& c : cases) EXPECT_EQ(pak_host::hostForTerminal(c.host), c.shown);
}

// Names from macOS are decomposed; the archive gets the composed form.
TEST(HostNames, DecomposedNamesAreComposed) {
  std::string stored, why;
  // カ U+3099 イ ト U+3099 .txt, as a Mac names ガイド.txt
  ASSERT_TRUE(pak_host::storedFromHost("\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x99.txt", stored, why))
      << why;
  EXPECT_EQ(stored, "\x83\x4B\x83\x43\x83\x68.txt");
  ASSERT_TRUE(pak_host::storedFromHost("\xD0\x95\xCC\x88", stored, why)) << why;  // Е + U+0308: Ё
  EXPECT_EQ(stored, "\x84\x46");
}

TEST(HostNames, RefusalsNameTheCharacter) {
  struct Case {
    std::string host;
    std::string why;
  };
  const Case cases[] = {
      {"\xE3\x80\x9C", "has U+301C WAVE DASH (\xE3\x80\x9C), which has no code page 932 form; use U+FF5E FULLWIDTH TILDE (\xEF\xBD\x9E) instead"},
      {"1\xE2\x88\x92" "2", "has U+2212 MINUS SIGN (\xE2\x88\x92), which has no code page 932 form; use U+FF0D FULLWIDTH HYPHEN-MINUS (\xEF\xBC\x8D) instead"},
      {"\xE2\x80\x96", "has U+2016 DOUBLE VERTICAL LINE (\xE2\x80\x96), which has no code page 932 form; use U+2225 PARALLEL TO (\xE2\x88\xA5) instead"},
      {"\xE2\x80\x94", "has U+2014 EM DASH (\xE2\x80\x94), which has no code page 932 form; use U+2015 HORIZONTAL BAR (\xE2\x80\x95) instead"},
      {"\xC2\xA2", "has U+00A2 CENT SIGN (\xC2\xA2), which has no code page 932 form; use U+FFE0 FULLWIDTH CENT SIGN (\xEF\xBF\xA0) instead"},
      {"\xC2\xA5", "has U+00A5 YEN SIGN (\xC2\xA5), which has no code page 932 form; use U+FFE5 FULLWIDTH YEN SIGN (\xEF\xBF\xA5) instead"},
      {"caf\xC3\xA9", "has U+00E9 LATIN SMALL LETTER E WITH ACUTE (\xC3\xA9), which has no code page 932 form"},
      {"\xC2\x85", "has U+0085 (\\xC2\\x85), which has no code page 932 form"},
      {"a\\b", "holds a backslash, which an archive takes as a separator"},
      {"bad\xFF", "is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    std::string stored, why;
    EXPECT_FALSE(pak_host::storedFromHost(c.host, stored, why)) << c.host;
    EXPECT_EQ(why, c.why);
  }
}
#endif

// One key for the names one file on Windows would have.
TEST(HostNames, SameFileKeys) {
  auto key = [](const std::string& stored) {
    std::string host, why;
    EXPECT_TRUE(pak_host::hostFromStored(stored, host, why)) << why;
    return pak_host::sameFileKey(host);
  };
  EXPECT_EQ(key("Readme.TXT"), key("readme.txt"));
  EXPECT_EQ(key("\xED\x40"), key("\xFA\x5C"));          // 纊: NEC-selected IBM and IBM extension forms
  EXPECT_EQ(key("\x82\x60"), key("\x82\x81"));          // full-width A / a
  EXPECT_EQ(key("\x83\x9F"), key("\x83\xBF"));          // Greek Alpha / alpha
  EXPECT_NE(key("a.txt"), key("a.txt.bak"));
  EXPECT_NE(key("\x83\x4B"), key("\x83\x4A"));          // ガ / カ
}

}  // namespace
