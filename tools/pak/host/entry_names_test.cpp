#include "tools/pak/host/entry_names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "file/pak_name_match.h"
#include "tools/pak/messages/messages.h"

namespace {

using pak_tool::lookupOrderLess;
using pak_tool::nameComponents;
using pak_tool::unsafeNameMessage;

TEST(EntryNames, SafeAndRefusedNames) {
  struct Case {
    std::string name;
    bool safe;
  };
  const Case cases[] = {
      {"script\\product.ini", true},
      {"a/b.txt", true},
      {"CONSOLE.txt", true},
      {"a.b.c", true},
      {"\x95\x5C.txt", true},          // 表: trail byte 0x5C is no separator
      {"\x83\x7C\\x.txt", true},       // ポ: trail byte 0x7C is no '|'
      {"", false},
      {std::string("a\0b", 3), false},
      {"..\\evil.txt", false},
      {"a\\..\\..\\evil.txt", false},
      {"a/../../evil.txt", false},
      {"..", false},
      {"\\abs.txt", false},
      {"/abs.txt", false},
      {"C:evil.txt", false},
      {"c:\\windows\\x", false},
      {"a.txt:stream", false},
      {"a\\\\b", false},
      {"dir\\", false},
      {".\\a", false},
      {"a\\.\\b", false},
      {".. \\evil.txt", false},       // Windows drops the trailing space
      {"x.", false},
      {"CON", false},
      {"sub\\con.txt", false},
      {"com1.dat", false},
      {"LPT9", false},
      {"a|b", false},
      {"a*b", false},
      {"a?b", false},
      {"a\"b", false},
      {"tab\there", false},
      {"bad\x81", false},             // a lead byte at the end
      {"bad\x81\x20.txt", false},     // a lead byte before a byte no trail can be
      {"\xFD.txt", false},              // no character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!unsafeNameMessage(c.name).has_value(), c.safe) << "name: " << c.name;
  }
}

// Every form Windows opens as a device, and neighbours that are plain
// files.
TEST(EntryNames, ReservedDeviceNames) {
  struct Case {
    const char* component;
    const char* device;  // null: an ordinary name
  };
  const Case cases[] = {
      {"CON", "CON"},
      {"con", "CON"},
      {"Con.txt", "CON"},
      {"CON .txt", "CON"},
      {"nul .txt", "NUL"},
      {"NUL.tar.gz", "NUL"},
      {"prn", "PRN"},
      {"aux.dat", "AUX"},
      {"COM0", "COM0"},
      {"com1", "COM1"},
      {"COM9.log", "COM9"},
      {"LPT0", "LPT0"},
      {"lpt5.txt", "LPT5"},
      {"CONIN$", "CONIN$"},
      {"conout$", "CONOUT$"},
      {"CONIN$.txt", "CONIN$"},
      {"con  ", "CON"},
      {"CON...", "CON"},
      {"CONSOLE", nullptr},
      {"CONIN", nullptr},
      {"COM", nullptr},
      {"COM10", nullptr},
      {"LPTX", nullptr},
      {" CON", nullptr},
      {"xNUL", nullptr},
      {"\x82\x62\x82\x6E\x82\x6D", nullptr},  // full-width CON
  };
  for (const Case& c : cases) {
    const std::optional<std::string> device = pak_tool::reservedDeviceName(c.component);
    if (c.device == nullptr) {
      EXPECT_FALSE(device.has_value()) << c.component;
    } else {
      EXPECT_EQ(device.value_or("(none)"), c.device) << c.component;
      // and an entry with it anywhere in its path is refused
      EXPECT_TRUE(unsafeNameMessage(std::string("dir\\") + c.component).has_value()) << c.component;
    }
  }
}

TEST(EntryNames, CodePageText) {
  EXPECT_EQ(pak_tool::invalidTextAt("plain \x95\x5C \xB1"), std::string::npos);  // 表, half-width ｱ
  EXPECT_EQ(pak_tool::invalidTextAt("ab\x81"), 2u);
  EXPECT_EQ(pak_tool::invalidTextAt("a\x81\x7F"), 1u);
  EXPECT_EQ(pak_tool::invalidTextAt("\x80"), 0u);
  EXPECT_EQ(pak_tool::invalidTextAt("\x95\x5C\xA0"), 2u);
}

TEST(EntryNames, ComponentsSplitAtCharactersNotBytes) {
  EXPECT_EQ(nameComponents("\x95\x5C\\a/b"), (std::vector<std::string>{"\x95\x5C", "a", "b"}));
  EXPECT_EQ(nameComponents("single"), (std::vector<std::string>{"single"}));
}

TEST(EntryNames, OrderFoldsTheLookupsLettersThenTakesBytes) {
  std::vector<std::string> names = {"b",     "a.ini.bak", "B.txt", "a.ini",
                                    "A.INI", "\x82\x81", "\x82\x60", "_x"};
  std::sort(names.begin(), names.end(), lookupOrderLess);
  // Byte order would put A.INI and B.txt before _x.
  EXPECT_EQ(names, (std::vector<std::string>{"_x", "A.INI", "a.ini", "a.ini.bak", "b", "B.txt",
                                             "\x82\x60", "\x82\x81"}));
  EXPECT_TRUE(pak_tool::sameForLookup("\x82\x60\x82\x61.txt", "\x82\x81\x82\x82.TXT"));  // ＡＢ / ａｂ
  EXPECT_FALSE(pak_tool::sameForLookup("a.ini", "a.ini.bak"));
}

// In the tool's order, the first entry the lookup matches for any entry's
// own name is that entry, unless two names differ only in case.
TEST(EntryNames, InTheToolsOrderEveryNameFindsItself) {
  std::vector<std::string> names = {"DATA\\A.INI.BAK", "data\\a.ini", "data\\a", "Data\\A.ini.b",
                                    "\x82\x60.txt.old", "\x82\x81.txt", "z", "Z.bin"};
  std::sort(names.begin(), names.end(), lookupOrderLess);
  for (const std::string& name : names) {
    const auto first = std::find_if(names.begin(), names.end(), [&](const std::string& entry) {
      return archiveNameMatches(entry.c_str(), name.c_str()) != 0;
    });
    EXPECT_EQ(*first, name);
  }
}

}  // namespace
