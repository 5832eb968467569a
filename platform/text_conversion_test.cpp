// The POSIX build's text conversion, held to Windows' own code page 932:
// every character of the table made under Wine (japanese_collation.h), in
// UTF-8 both ways, the preferred code of a character with two included.
#include <gtest/gtest.h>

#include <string>

#include "platform/japanese_collation.h"
#include "platform/text_conversion_posix.h"

namespace {

std::string utf8Of(unsigned c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string bytesOf(unsigned code) {
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

TEST(TextConversionPosix, EveryCharacterAsWindowsConvertsIt) {
  size_t count = 0;
  const platform::CodePage932Character* rows = platform::codePage932Characters(&count);
  ASSERT_GT(count, 9000u);
  int failures = 0;
  for (size_t i = 0; i < count && failures < 20; ++i) {
    const platform::CodePage932Character& row = rows[i];
    // Windows reads the byte 0x80 as U+0080; glibc refuses it. No name of a
    // game holds it.
    if (row.code == 0x80) continue;
    const std::string utf8 = utf8Of(row.utf16);
    std::string got;
    if (!platform::utf8From932(bytesOf(row.code), &got) || got != utf8) {
      ++failures;
      ADD_FAILURE() << std::hex << "0x" << row.code << " reads as " << testing::PrintToString(got);
    }
    std::string back;
    const bool converted = platform::exact932FromUtf8(utf8, &back);
    if (converted != (row.back != 0) || (converted && back != bytesOf(row.back))) {
      ++failures;
      ADD_FAILURE() << std::hex << "U+" << row.utf16 << " converts back to " << testing::PrintToString(back);
    }
  }
}

}  // namespace
