#include "file/pak_name_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Code page 932 characters used below:
//   0x8260 Ａ / 0x8281 ａ, 0x8279 Ｚ / 0x829A ｚ   full-width Latin
//   0x839F Α / 0x83BF α                           full-width Greek
//   0x8440 А / 0x8470 а                           full-width Cyrillic
//   0x8341 ア / 0x8361 ヂ                           trail bytes 'A' and 'a'
//   0x955C 表                                      trail byte '\'
//   0xB1 ｱ (half-width katakana)
TEST(ArchiveNameMatch, PrefixWithoutRegardToCase) {
  struct Case {
    const char* entry;
    const char* request;
    int expected;
  };
  const Case cases[] = {
      {"a.ini", "a.ini", 1},
      {"a.ini.bak", "a.ini", 1},  // a prefix is enough
      {"a.ini", "a.ini.bak", 0},
      {"SCRIPT\\PRODUCT.INI", "script\\product.ini", 1},
      {"script\\product.ini", "Script\\Product.Ini", 1},
      {"script\\product.ini", "script/product.ini", 0},  // `/` is not `\`
      {"abc", "", 1},  // the empty request matches every entry
      {"", "", 1},
      {"", "a", 0},  // an empty name only the empty request
      {nullptr, "", 1},
      {nullptr, "a", 0},
      {"a", nullptr, 1},
      {"a", "ab", 0},
      {"[a]", "{A}", 0},  // no folding beyond the letters
      {"@", "`", 0},
      {"\x82\x60.txt", "\x82\x81.TXT", 1},  // Ａ and ａ
      {"\x82\x9A", "\x82\x79", 1},          // ｚ and Ｚ
      {"\x82\x60", "\x82\x60", 1},
      {"\x82\x5F", "\x82\x80", 0},          // just outside the letters
      {"\x83\x9F", "\x83\xBF", 0},          // Greek is not folded
      {"\x84\x40", "\x84\x70", 0},          // nor Cyrillic
      {"\x83\x41", "\x83\x61", 0},          // trail bytes are not letters
      {"\x83\x41", "\x83" "A", 1},
      {"\xB1", "\xB1", 1},
      {"\xB1", "\xD1", 0},
      {"\x95\x5c" "a", "\x95\x5c" "A", 1},
      {"\x95\x5c", "\x95", 0},              // half a character is no match
      {"\x95", "\x95\x5c", 0},
      {"a\x95\x5c" "b", "A\x95", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archiveNameMatches(c.entry, c.request), c.expected)
        << (c.entry ? c.entry : "(null)") << " / " << (c.request ? c.request : "(null)");
  }
}

// The folded names answer as the match does: for every request that is code
// page 932 text, a name matches exactly when its folded form begins with
// the request's. Random names of the bytes that matter (letters of both
// cases, full-width letters, lead bytes with the trail bytes 'A', 'a' and
// '\', lone lead bytes, NULs inside the stored bytes) against requests made
// from them.
TEST(ArchiveNameMatch, FoldedNamesBeginWithTheFoldedRequestExactlyWhenTheyMatch) {
  const std::vector<std::string> pieces = {"a", "A", "b", "\\", ".", "\x82\x60", "\x82\x81", "\x83\x41",
                                           "\x83\x61", "\x95\x5C", "\xB1", "\x81", std::string(1, '\0')};
  std::mt19937 random(7);
  auto randomText = [&](size_t most) {
    std::string text;
    const size_t count = random() % (most + 1);
    for (size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    return text;
  };
  auto isCodePage932 = [](const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == 0) return false;
      if (platform::isLeadByte(c)) {
        if (i + 1 >= text.size() || !platform::isTrailByte(static_cast<unsigned char>(text[i + 1]))) return false;
        ++i;
      }
    }
    return true;
  };
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string name = randomText(6);
    std::string request = randomText(3);
    if (random() % 2 == 0) request = name.substr(0, random() % (name.size() + 1));
    if (!isCodePage932(request)) continue;
    ++compared;
    const std::string ended = std::string(name.c_str());  // the name to its first NUL
    const bool matches = archiveNameMatches(ended.c_str(), request.c_str()) == 1;
    const std::string foldedName = foldedArchiveName(name.data(), name.size());
    const std::string foldedRequest = foldedArchiveName(request.data(), request.size());
    const bool begins = foldedName.compare(0, foldedRequest.size(), foldedRequest) == 0 &&
                        foldedName.size() >= foldedRequest.size();
    ASSERT_EQ(begins, matches) << testing::PrintToString(name) << " " << testing::PrintToString(request);
  }
  EXPECT_GT(compared, 5000);
}

}  // namespace
