// What the Win32 platform layer does the same under every ANSI code page,
// where the `A` calls it replaced would not: names of code page 932 on disk,
// names without a code page 932 form, and the order of names a Japanese
// Windows gives. Runs under Wine in each code page (platform_tests_en_US
// and so on).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedTempDir;
using testing_support::writeFile;

std::vector<std::string> listAll(const char* pattern) {
  std::vector<std::string> names;
  platform::DirectoryListing listing;
  platform::DirectoryEntry entry;
  for (bool more = listing.first(pattern, &entry); more; more = listing.next(&entry)) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

void writeWide(const std::wstring& name) {
  FILE* f = _wfopen(name.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

TEST(PlatformWin32, JapaneseNamesOnDiskAreTheirUnicodeNames) {
  ScopedTempDir dir;
  writeFile("音楽\\ヂ.ogg", "1");
  writeFile("音楽\\ア.ogg", "2");
  writeFile("画像\\表示.png", "3");
  // Windows holds the characters themselves, not the ANSI code page's
  // reading of their bytes.
  EXPECT_NE(GetFileAttributesW(L"\x97f3\x697d\\\x30c2.ogg"), INVALID_FILE_ATTRIBUTES);  // 音楽\ヂ.ogg
  EXPECT_NE(GetFileAttributesW(L"\x753b\x50cf\\\x8868\x793a.png"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(listAll("音楽\\*.ogg"), (std::vector<std::string>{"ア.ogg", "ヂ.ogg"}));
  EXPECT_EQ(listAll("画像\\表*"), std::vector<std::string>{"表示.png"});
  EXPECT_NE(platform::fileAttributes("画像\\表示.png"), platform::kInvalidFileAttributes);
}

TEST(PlatformWin32, NamesWithoutACodePage932FormAreNotListed) {
  ScopedTempDir dir;
  writeWide(L"caf\x00e9.pak");  // é: none in code page 932 (its best fit would be `e`)
  writeWide(L"\xac00.pak");     // a Hangul syllable
  EXPECT_TRUE(listAll("*.pak").empty());
  platform::DirectoryListing listing;
  platform::DirectoryEntry entry;
  EXPECT_FALSE(listing.first("*.pak", &entry));
  EXPECT_FALSE(listing.next(&entry));

  writeFile("cafe.pak", "");
  writeFile("b.pak", "");
  EXPECT_EQ(listAll("*.pak"), (std::vector<std::string>{"b.pak", "cafe.pak"}));
}

TEST(PlatformWin32, ADirectoryWithoutACodePage932FormHasNoCurrentDirectoryText) {
  ScopedTempDir dir;
  ASSERT_TRUE(CreateDirectoryW(L"caf\x00e9", nullptr));
  ASSERT_TRUE(SetCurrentDirectoryW(L"caf\x00e9"));
  char buffer[512] = "unchanged";
  EXPECT_EQ(platform::currentDirectory(buffer, sizeof buffer), 0u);
  EXPECT_EQ(platform::lastError(), static_cast<uint32_t>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_STREQ(buffer, "unchanged");
  ASSERT_TRUE(SetCurrentDirectoryW(L".."));
}

TEST(PlatformWin32, TextConversions) {
  EXPECT_EQ(platform::wideFrom932("表示"), L"\x8868\x793a");
  EXPECT_EQ(platform::wideFrom932(static_cast<const char*>(nullptr)), L"");
  std::string out = "x";
  EXPECT_TRUE(platform::exactly932From(L"\x8868\x793a", &out));
  EXPECT_EQ(out, "表示");
  EXPECT_FALSE(platform::exactly932From(L"caf\x00e9", &out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(platform::exactly932From(L"", &out));
  EXPECT_EQ(out, "");
}

TEST(PlatformWin32, JapaneseNamesInTheOrderOfAJapaneseWindows) {
  // As lstrcmpiA sorts them under code page 932 and the Japanese locale
  // (read under Wine): not the order of the bytes; the long vowel mark
  // last.
  const std::vector<std::string> expected = {
      "1.pak", "１.pak", "a.pak", "Ａ.pak", "z.pak", "ｱ.pak", "ア.pak", "あ.pak", "ヂ.pak",
      "亜.pak", "音楽.pak", "表.pak", "ー.pak",
  };
  std::vector<std::string> sorted = expected;
  std::reverse(sorted.begin(), sorted.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return platform::compareForOrdering(a.c_str(), b.c_str()) < 0;
  });
  std::string shown;
  for (const std::string& name : sorted) shown += name + " ";
  EXPECT_EQ(sorted, expected) << shown;
}

}  // namespace
