// The host layer's names: how stored names reach a terminal, how host file
// names become stored names, and which names one file system file shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pak/host/host.h"
#include "tools/pak/host/known_character_names.h"

#ifndef _WIN32
#include <unicode/uchar.h>
#endif

namespace {

using pak_host::forTerminal;

// Every byte a terminal could act on, or that is no text, comes out as
// \xNN; text comes out as text of the output's encoding.
TEST(HostNames, TerminalEscaping) {
  struct Case {
    std::string stored;
    std::string shown;  // UTF-8 on every host, the Windows program too
  };
  const Case cases[] = {
      {"script\\product.ini", "script\\product.ini"},
      // ESC [2K ESC [1G ... CR: the line a listing would have rewritten
      {"\x1b[2K\x1b[1Gfake_name.txt\r", "\\x1B[2K\\x1B[1Gfake_name.txt\\x0D"},
      // an OSC title sequence, ended by BEL
      {"\x1b]0;owned\x07x", "\\x1B]0;owned\\x07x"},
      {"tab\there\x7f", "tab\\x09here\\x7F"},
      {"\x95\x5C.txt", "\xE8\xA1\xA8.txt"},  // 表, trail byte 0x5C
      {"\x83\x61\x83\x41", "\xE3\x83\x82\xE3\x82\xA2"},  // ヂア: trail bytes 'a' and 'A'
      {"\xB1", "\xEF\xBD\xB1"},              // half-width katakana
      {"\x81\x60", "\xEF\xBD\x9E"},          // FULLWIDTH TILDE, not WAVE DASH
      {"a\x81", "a\\x81"},                     // a lead byte at the end
      {"\x81\x1b[31m", "\\x81\\x1B[31m"},     // a lead byte does not swallow ESC
      {"\x80\xA0\xFD", "\\x80\\xA0\\xFD"},    // bytes that are no character
      {"\xF0\x40", "\\xF0\\x40"},             // a user-defined character
      {"\x85\x40", "\\x85\\x40"},             // a well-formed pair with no character
  };
  for (const Case& c : cases) EXPECT_EQ(forTerminal(c.stored), c.shown) << c.shown;
}

// The JSON form of a name: a pair that has no character is one U+FFFD,
// never a lone replacement followed by its trail byte as text, so a trail
// 0x5C cannot become a separator for a script that reads "name".
TEST(HostNames, Utf8ForJson) {
  struct Case {
    std::string stored;
    std::string utf8;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"\x95\x5C.txt", "\xE8\xA1\xA8.txt"},                   // 表, trail byte 0x5C
      {"\x85\x5C..\\..\\un.txt", fffd + "..\\..\\un.txt"},  // unassigned pair: one character
      {"\x85\x40\x85\x5C", fffd + fffd},
      {"a\x81", "a" + fffd},                                     // a lead byte at the end
      {"\x81/b", fffd + "/b"},                                   // '/' cannot follow a lead byte
      {"\x80\xA0\xFD", fffd + fffd + fffd},                    // bytes that are no character
      {"\xB1", "\xEF\xBD\xB1"},                                 // half-width katakana
  };
  for (const Case& c : cases) EXPECT_EQ(pak_host::toUtf8(c.stored), c.utf8) << pak_host::forTerminal(c.stored);
}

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
  std::string stored;
  pak_tool::Message why;
  // カ U+3099 イ ト U+3099 .txt, as a Mac names ガイド.txt
  ASSERT_TRUE(pak_host::storedFromHost("\xE3\x82\xAB\xE3\x82\x99\xE3\x82\xA4\xE3\x83\x88\xE3\x82\x99.txt", stored, why))
      << why.key;
  EXPECT_EQ(stored, "\x83\x4B\x83\x43\x83\x68.txt");
  ASSERT_TRUE(pak_host::storedFromHost("\xD0\x95\xCC\x88", stored, why)) << why.key;  // Е + U+0308: Ё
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
      // Windows' best-fit forms would be 'e', 'a' and '2': no look-alike is taken
      {"cafe\xCC\x81", "has U+00E9 LATIN SMALL LETTER E WITH ACUTE (\xC3\xA9), which has no code page 932 form"},
      {"\xC3\xA0", "has U+00E0 LATIN SMALL LETTER A WITH GRAVE (\xC3\xA0), which has no code page 932 form"},
      {"x\xC2\xB2", "has U+00B2 SUPERSCRIPT TWO (\xC2\xB2), which has no code page 932 form"},
      // what a Chinese or a Korean code page has and code page 932 lacks
      {"\xE8\xBF\x99.txt", "has U+8FD9 CJK UNIFIED IDEOGRAPH-8FD9 (\xE8\xBF\x99), which has no code page 932 form"},
      {"\xED\x95\x9C.txt", "has U+D55C HANGUL SYLLABLE HAN (\xED\x95\x9C), which has no code page 932 form"},
      {"\xF0\xA0\x80\x8B", "has U+2000B CJK UNIFIED IDEOGRAPH-2000B (\xF0\xA0\x80\x8B), which has no code page 932 form"},
      {"a\\b", "holds a backslash, which an archive takes as a separator"},
      {"bad\xFF", "is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    std::string stored;
    pak_tool::Message why;
    EXPECT_FALSE(pak_host::storedFromHost(c.host, stored, why)) << c.host;
    EXPECT_EQ(pak_tool::render(pak_tool::Language::English, why), c.why);
  }
}

// The same refusals as messages, in Japanese: the key and its arguments.
TEST(HostNames, RefusalsInJapanese) {
  struct Case {
    std::string host;
    std::string key;
    std::string japanese;
  };
  const Case cases[] = {
      {"\xE3\x80\x9C", "host.name.no_cp932_form_use",
       u8"U+301C WAVE DASH (〜) が含まれていますが、コードページ 932 にない文字です。"
       u8"代わりに U+FF5E FULLWIDTH TILDE (～) を使ってください"},
      {"caf\xC3\xA9", "host.name.no_cp932_form",
       u8"U+00E9 LATIN SMALL LETTER E WITH ACUTE (é) が含まれていますが、コードページ 932 にない文字です"},
      {"a\\b", "host.name.backslash", u8"バックスラッシュが含まれています（アーカイブでは区切り文字になります）"},
      {"bad\xFF", "host.name.not_utf8", u8"UTF-8 のテキストではありません"},
  };
  for (const Case& c : cases) {
    std::string stored;
    pak_tool::Message why;
    EXPECT_FALSE(pak_host::storedFromHost(c.host, stored, why)) << c.host;
    EXPECT_EQ(why.key, c.key);
    EXPECT_EQ(pak_tool::render(pak_tool::Language::Japanese, why), c.japanese);
  }
  std::string host;
  pak_tool::Message why;
  EXPECT_FALSE(pak_host::hostFromStored("bad\xFF", host, why));
  EXPECT_EQ(pak_tool::render(pak_tool::Language::Japanese, why), u8"コードページ 932 のテキストとして正しくありません");
}

// Paths refused, as messages in Japanese.
TEST(HostNames, PathRefusalsInJapanese) {
  std::vector<std::string> components;
  pak_tool::Message why;
  EXPECT_FALSE(pak_host::relativeComponents("../a", components, why));
  EXPECT_EQ(pak_tool::render(pak_tool::Language::Japanese, why), u8"'..' の要素があります");
  const std::string longName(300, 'a');
  EXPECT_FALSE(pak_host::pathFits(".", {longName}, why));
#ifdef _WIN32
  EXPECT_EQ(why.key, "host.path.name_too_long_characters");
#else
  EXPECT_EQ(why.key, "host.path.name_too_long_bytes");
#endif
  EXPECT_EQ(why.args.at(1), "300");
}

// One key for the names one file on Windows would have.
TEST(HostNames, SameFileKeys) {
  auto key = [](const std::string& stored) {
    std::string host;
    pak_tool::Message why;
    EXPECT_TRUE(pak_host::hostFromStored(stored, host, why)) << why.key;
    return pak_host::sameFileKey(host);
  };
  EXPECT_EQ(key("Readme.TXT"), key("readme.txt"));
  EXPECT_EQ(key("\xED\x40"), key("\xFA\x5C"));          // 纊: NEC-selected IBM and IBM extension forms
  EXPECT_EQ(key("\x82\x60"), key("\x82\x81"));          // full-width A / a
  EXPECT_EQ(key("\x83\x9F"), key("\x83\xBF"));          // Greek Alpha / alpha
  EXPECT_NE(key("a.txt"), key("a.txt.bak"));
  EXPECT_NE(key("\x83\x4B"), key("\x83\x4A"));          // ガ / カ
}

// Every code page 932 character to its host form and back. The two host
// layers convert with tables of their own (glibc's iconv; Windows' code
// page 932, asked by number whatever the system's code page), and an
// archive must be the same whichever made it: the digest of the whole
// table is the same on both. A character that comes back as other bytes is
// one of code page 932's second forms (NEC and IBM rows of one character);
// its first form then comes back as itself. (Composing every name would
// have lost U+212B ANGSTROM SIGN, 0x81F0, and the compatibility
// ideographs.)
TEST(HostNames, EveryCodePage932CharacterComesBack) {
  uint64_t digest = 14695981039346656037ull;
  const auto add = [&digest](const std::string& text) {
    for (const char c : text) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    digest = (digest ^ 0x100) * 1099511628211ull;
  };
  std::vector<std::string> all;
  for (int byte = 1; byte < 0x100; ++byte) {
    if (byte != '\\') all.push_back(std::string(1, static_cast<char>(byte)));
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    for (int trail = 0x40; lead && trail <= 0xFC; ++trail) {
      if (trail != 0x7F) all.push_back(std::string{static_cast<char>(byte), static_cast<char>(trail)});
    }
  }
  size_t characters = 0;
  size_t itself = 0;
  for (const std::string& stored : all) {
    std::string host;
    pak_tool::Message why;
    if (!pak_host::hostFromStored(stored, host, why)) continue;
    ++characters;
    std::string back;
    ASSERT_TRUE(pak_host::storedFromHost(host, back, why)) << pak_host::forTerminal(stored) << ": " << why.key;
    if (back == stored) {
      ++itself;
    } else {
      std::string again;
      std::string hostAgain;
      ASSERT_TRUE(pak_host::hostFromStored(back, hostAgain, why));
      ASSERT_TRUE(pak_host::storedFromHost(hostAgain, again, why));
      EXPECT_EQ(again, back) << pak_host::forTerminal(stored);
    }
    add(stored);
    add(host);
    add(back);
  }
  // 9,793 characters; 398 of them are second forms (NEC-selected IBM
  // extensions, NEC row 13 symbols), which come back as the first.
  EXPECT_EQ(characters, 9793u);
  EXPECT_EQ(itself, 9395u);
  char shown[32];
  std::snprintf(shown, sizeof shown, "%016llx", static_cast<unsigned long long>(digest));
  EXPECT_STREQ(shown, "6952589b4d7386a2");
}

TEST(KnownCharacterNames, NamesByRule) {
  EXPECT_EQ(pak_tool::knownCharacterName(0x00E9), "LATIN SMALL LETTER E WITH ACUTE");
  EXPECT_EQ(pak_tool::knownCharacterName(0x301C), "WAVE DASH");
  EXPECT_EQ(pak_tool::knownCharacterName(0x4E00), "CJK UNIFIED IDEOGRAPH-4E00");
  EXPECT_EQ(pak_tool::knownCharacterName(0xAC00), "HANGUL SYLLABLE GA");
  EXPECT_EQ(pak_tool::knownCharacterName(0xD7A3), "HANGUL SYLLABLE HIH");
  EXPECT_EQ(pak_tool::knownCharacterName(0x0085), "");  // a control: no name
  EXPECT_EQ(pak_tool::knownCharacterName(0x10FFFF), "");
}

#ifndef _WIN32
// The Windows program's table against ICU's names, for every character it
// names; and it names every character of the blocks it is meant to cover.
TEST(KnownCharacterNames, AgreeWithIcu) {
  const auto covered = [](uint32_t c) {
    return (c >= 0xA0 && c < 0x180) || (c >= 0x2000 && c < 0x2070) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7A3);
  };
  size_t differences = 0;
  std::string first;
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::string known = pak_tool::knownCharacterName(c);
    UErrorCode status = U_ZERO_ERROR;
    char name[128] = "";
    u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if ((!known.empty() || (covered(c) && name[0] != '\0')) && known != name) {
      if (differences++ == 0) first = std::to_string(c) + ": " + known + " / " + name;
    }
  }
  EXPECT_EQ(differences, 0u) << "the first at " << first;
}
#endif

}  // namespace
