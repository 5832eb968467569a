// Our code page 932 rules against the real calls they stand in for
// (IsDBCSLeadByte, _ismbbtrail, CharNextA, CharPrevA, _mbsicmp, lstrcmpiA,
// _mbsnbcpy, _mbschr), on random text, under Wine. The real calls follow the
// ANSI code page, so they are the oracle only where it is 932 (a Japanese
// Windows; LC_ALL=ja_JP.UTF-8 under Wine); under any other the comparison is
// skipped, and codepage_test.cpp's table, which runs everywhere, shows that
// our results stay those of code page 932.
#include <windows.h>

#include <mbstring.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Whether the last character of `text` is a lead byte alone, after which
// _mbsicmp would read past the NUL.
bool endsInLoneLeadByte(const std::string& text) {
  size_t i = 0;
  while (i + 1 < text.size()) i += platform::isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  return i + 1 == text.size() && platform::isLeadByte(static_cast<unsigned char>(text[i]));
}

class CodePageDifferential : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 932) GTEST_SKIP() << "the real calls follow code page " << GetACP() << ", not 932";
  }

  uint32_t next() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
  }

  // Bytes that take every role: lead bytes at the range ends, trail bytes
  // that are `\`, `@`, `[` or letters on their own, half-width katakana,
  // bytes that are neither, ASCII letters of both cases.
  std::string randomBytes(size_t length) {
    static const unsigned char kBytes[] = {0x81, 0x82, 0x83, 0x84, 0x9F, 0xE0, 0xED, 0xFA, 0xFC, 0x40,
                                           0x41, 0x5C, 0x5B, 0x60, 0x61, 0x7E, 0x80, 0x9A, 0xA0, 0xB1,
                                           0xDF, 0xFD, 0xFF, 'a', 'Z', '_', '-', '.', 0x70, 0x91};
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(kBytes[next() % sizeof kBytes]);
    return text;
  }

  // Text of whole characters: no lead byte stands alone before the end, so
  // the runtime's comparison never steps past the NUL.
  std::string randomCharacters(size_t count) {
    static const char* const kCharacters[] = {
        "a", "A", "z", "Z", "_", "-", "'", "0", "9", ".", "\\", " ", "~", "\xb1", "\xdf",
        "\x82\x60", "\x82\x81", "\x82\x79", "\x82\x9a", "\x83\x41", "\x83\x40", "\x83\x61",  // Ａａ Ｚｚ ア ァ ヂ
        "\x83\x9f", "\x83\xbf", "\x84\x40", "\x84\x70", "\x87\x54", "\xfa\x4a", "\xed\x40",    // Α α А а Ⅰ
        "\x95\x5c", "\x89\xb9", "\x8a\x79", "\x82\xa0", "\x82\xa2", "\x81\x40", "\x81\x5b",   // 表 音 楽 あ い 　 ー
        "\x82\x4f", "\x88\x9f", "\xea\xa4",                                                    // ０ 亜 熙
    };
    std::string text;
    for (size_t i = 0; i < count; ++i) text += kCharacters[next() % (sizeof kCharacters / sizeof *kCharacters)];
    return text;
  }

  uint32_t seed_ = 2463534242u;
};

TEST_F(CodePageDifferential, LeadAndTrailBytes) {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(platform::isLeadByte(byte), IsDBCSLeadByte(byte) != 0) << b;
    EXPECT_EQ(platform::isTrailByte(byte), _ismbbtrail(byte) != 0) << b;
  }
}

TEST_F(CodePageDifferential, Stepping) {
  for (int round = 0; round < 3000; ++round) {
    const std::string text = randomBytes(next() % 12);
    const char* start = text.c_str();
    for (size_t at = 0; at <= text.size(); ++at) {
      ASSERT_EQ(platform::charNext(start + at), CharNextA(start + at)) << testing::PrintToString(text) << " at " << at;
      ASSERT_EQ(platform::charPrev(start, start + at), CharPrevA(start, start + at))
          << testing::PrintToString(text) << " at " << at;
    }
  }
}

TEST_F(CodePageDifferential, CaseInsensitiveComparison) {
  for (int round = 0; round < 20000; ++round) {
    const std::string a = randomCharacters(next() % 5);
    // Often the same text in other letters' case, so that folding decides.
    std::string b = next() % 2 ? randomCharacters(next() % 5) : a;
    if (!b.empty() && next() % 3 == 0) b[next() % b.size()] ^= 0x20;
    if (b.find('\0') != std::string::npos) continue;
    const auto* ua = reinterpret_cast<const unsigned char*>(a.c_str());
    const auto* ub = reinterpret_cast<const unsigned char*>(b.c_str());
    if (endsInLoneLeadByte(a) || endsInLoneLeadByte(b)) continue;
    ASSERT_EQ(sign(platform::compareNoCaseMultibyte(a.c_str(), b.c_str())), sign(_mbsicmp(ua, ub)))
        << testing::PrintToString(a) << " | " << testing::PrintToString(b);
  }
}

TEST_F(CodePageDifferential, OrderingOfNames) {
  for (int round = 0; round < 20000; ++round) {
    const std::string a = randomCharacters(1 + next() % 4) + ".pak";
    std::string b = next() % 4 ? randomCharacters(1 + next() % 4) + ".pak" : a;
    if (!b.empty() && next() % 3 == 0 && static_cast<unsigned char>(b[0]) < 0x80) b[0] ^= 0x20;
    ASSERT_EQ(sign(platform::compareForOrdering(a.c_str(), b.c_str())), sign(lstrcmpiA(a.c_str(), b.c_str())))
        << testing::PrintToString(a) << " | " << testing::PrintToString(b);
  }
  EXPECT_EQ(platform::compareForOrdering(nullptr, nullptr), lstrcmpiA(nullptr, nullptr));
  EXPECT_EQ(sign(platform::compareForOrdering(nullptr, "a")), sign(lstrcmpiA(nullptr, "a")));
  EXPECT_EQ(sign(platform::compareForOrdering("a", nullptr)), sign(lstrcmpiA("a", nullptr)));
}

TEST_F(CodePageDifferential, CountedCopy) {
  for (int round = 0; round < 5000; ++round) {
    const std::string source = randomBytes(next() % 10);
    const size_t count = next() % 13;
    std::string ours(count + 2, '#');
    std::string real(count + 2, '#');
    platform::copyCounted(&ours[0], source.c_str(), count);
    _mbsnbcpy(reinterpret_cast<unsigned char*>(&real[0]), reinterpret_cast<const unsigned char*>(source.c_str()),
              count);
    ASSERT_EQ(ours, real) << testing::PrintToString(source) << " count " << count;
  }
}

TEST_F(CodePageDifferential, CharacterSearch) {
  for (int round = 0; round < 5000; ++round) {
    const std::string text = randomBytes(next() % 12);
    // After a lead byte before the NUL the runtime steps over the NUL and
    // reads on; ours ends there. No caller searches such text for a code
    // that could tell the two apart, but the runtime's answer would depend
    // on the memory after the text.
    if (endsInLoneLeadByte(text)) continue;
    // A code of the text itself (a byte, or a byte pair), or any byte.
    unsigned code = next() % 256;
    if (!text.empty() && next() % 2) {
      const size_t at = next() % text.size();
      code = static_cast<unsigned char>(text[at]);
      if (at + 1 < text.size() && next() % 2) code = code * 256 + static_cast<unsigned char>(text[at + 1]);
    }
    const char* real =
        reinterpret_cast<const char*>(_mbschr(reinterpret_cast<const unsigned char*>(text.c_str()), code));
    ASSERT_EQ(platform::findChar(text.c_str(), code), real) << testing::PrintToString(text) << " code " << code;
  }
}

}  // namespace
