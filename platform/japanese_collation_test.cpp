// The Japanese collation of names: cases whose order Windows gives, in both
// builds, and on Win32 a random differential run against CompareStringW
// itself (under Wine).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/japanese_collation.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Ascending, each name after the one before it (code page 932 bytes).
TEST(JapaneseCollation, NamesInWindowsOrder) {
  const std::vector<std::string> ascending = {
      "!.pak",
      "_patch.pak",
      "~x.pak",
      "1.pak",
      "a.pak",
      "\x82\x81.pak",                    // ａ: a of another width, after a
      "a_.pak",
      "aa.pak",
      "a-b.pak",                         // the hyphen weighs only after all else
      "\x82\x63\x82\x60\x82\x73\x82\x60.pak",  // ＤＡＴＡ.pak: before Data_old, as D A T A .
      "Data_old.pak",
      "z.pak",
      "\xB1.pak",                        // ｱ: half width first,
      "\x83\x41.pak",                    // ア: then katakana,
      "\x82\xA0.pak",                    // あ: then hiragana
      "\x83\x5C.pak",                    // ソ (its trail byte is a backslash's)
      "\x82\xC5\x81\x5B\x82\xBD.pak",    // でーた: ー weighs as the vowel e
      "\x8A\xBF\x8E\x9A.pak",            // 漢字
  };
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      const int want = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(sign(platform::compareJapanese(ascending[i].c_str(), ascending[j].c_str())), want)
          << testing::PrintToString(ascending[i]) << " vs " << testing::PrintToString(ascending[j]);
    }
  }
  EXPECT_EQ(platform::compareJapanese("DATA.pak", "data.PAK"), 0);
  EXPECT_EQ(platform::compareJapanese("\x82\x60.pak", "\x82\x81.pak"), 0);  // Ａ and ａ
}

#ifdef _WIN32

// The characters random names are made of: ASCII letters, digits and
// punctuation, full-width letters and digits, hiragana and katakana (small
// and voiced ones too), half-width katakana with their voiced marks, the
// long vowel mark and the repeat marks, kanji and symbols.
std::vector<std::string> alphabet() {
  std::vector<std::string> out;
  for (const char c : std::string("aAbBzZ019_-.~!'() +=@[]^{}")) out.push_back(std::string(1, c));
  for (const unsigned code : {0x8260u, 0x8281u, 0x8279u, 0x829Au, 0x824Fu, 0x8258u,   // Ａ ａ Ｚ ｚ ０ ９
                              0x829Fu, 0x82A0u, 0x82A9u, 0x82AAu, 0x82C1u, 0x82C2u, 0x82F1u, 0x82F0u,  // ぁあかがっつんを
                              0x8340u, 0x8341u, 0x834Au, 0x834Bu, 0x8362u, 0x8363u, 0x8394u, 0x8393u,  // ァアカガッツヴン
                              0x815Bu, 0x8152u, 0x8153u, 0x8154u, 0x8155u,                             // ー ヽ ヾ ゝ ゞ
                              0x8A9Fu, 0x8ABFu, 0x8E9Au, 0x88EAu, 0x889Fu,                             // 漢字 一 亜
                              0x8160u, 0x8145u, 0x8179u, 0x817Au, 0x815Eu, 0x818Fu, 0x8190u, 0x8197u,  // ～・【】／￥＄＠
                              0x817Cu, 0x8151u, 0x8143u}) {                                            // － ＿ ，
    out.push_back(std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
  }
  for (const unsigned code : {0xB1u, 0xB6u, 0xDDu, 0xB0u, 0xDEu, 0xDFu, 0xA6u, 0xAFu}) {  // ｱｶﾝｰﾞﾟｦｯ
    out.push_back(std::string(1, static_cast<char>(code)));
  }
  return out;
}

std::wstring wideFrom932(const std::string& text) {
  std::wstring out(text.size() + 1, L'\0');
  const int n = MultiByteToWideChar(932, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

std::string windowsKey(const std::string& text) {
  const LCID japanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT);
  const std::wstring wide = wideFrom932(text);
  unsigned char key[512];
  const int n = LCMapStringW(japanese, LCMAP_SORTKEY | NORM_IGNORECASE, wide.c_str(), -1,
                             reinterpret_cast<LPWSTR>(key), sizeof key);
  return std::string(reinterpret_cast<const char*>(key), n > 0 ? static_cast<size_t>(n - 1) : 0);
}

// OC_COLLATION_ROUNDS and OC_COLLATION_SEED make a longer run by hand.
TEST(JapaneseCollation, AsCompareStringWOnRandomNames) {
  const char* roundsText = std::getenv("OC_COLLATION_ROUNDS");
  const char* seedText = std::getenv("OC_COLLATION_SEED");
  const long rounds = roundsText != nullptr ? std::atol(roundsText) : 20000;
  uint32_t state = seedText != nullptr ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10)) : 20270103u;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::vector<std::string> letters = alphabet();
  // And a few hundred characters of the whole code page, drawn by the seed.
  for (int added = 0; added < 400;) {
    const uint32_t lead = 0x81 + next() % 0x7C;
    const uint32_t trail = 0x40 + next() % 0xBD;
    const std::string c{static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t wide[2];
    if ((lead > 0x9F && lead < 0xE0) || trail == 0x7F ||
        MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.data(), 2, wide, 2) != 1) {
      continue;
    }
    letters.push_back(c);
    ++added;
  }
  // A name as the characters it is made of.
  const auto randomName = [&] {
    std::vector<size_t> name(1 + next() % 5);
    for (size_t& c : name) c = next() % letters.size();
    return name;
  };
  const auto text = [&letters](const std::vector<size_t>& name) {
    std::string out;
    for (const size_t c : name) out += letters[c];
    return out + ".pak";
  };
  const LCID japanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT);
  int failures = 0;
  for (long round = 0; round < rounds && failures < 10; ++round) {
    const std::vector<size_t> nameA = randomName();
    // Often the same name with one character changed, so that the later
    // levels decide.
    std::vector<size_t> nameB = randomName();
    if (next() % 2 == 0) {
      nameB = nameA;
      nameB[next() % nameB.size()] = next() % letters.size();
    }
    const std::string a = text(nameA);
    const std::string b = text(nameB);
    const std::wstring wideA = wideFrom932(a);
    const std::wstring wideB = wideFrom932(b);
    const int windows = CompareStringW(japanese, NORM_IGNORECASE, wideA.c_str(), -1, wideB.c_str(), -1) - CSTR_EQUAL;
    const int ours = platform::compareJapanese(a.c_str(), b.c_str());
    if (sign(windows) != sign(ours)) {
      ++failures;
      ADD_FAILURE() << testing::PrintToString(a) << " vs " << testing::PrintToString(b) << ": Windows " << windows
                    << ", ours " << ours << "\n  Windows keys " << hex(windowsKey(a)) << "| " << hex(windowsKey(b))
                    << "\n  our keys     " << hex(platform::japaneseSortKey(a.c_str())) << "| "
                    << hex(platform::japaneseSortKey(b.c_str()));
    }
  }
}

#endif

}  // namespace
