// game.ini's settings: a table of the profile rules (in every code page the
// result is the same code page 932 bytes), and, under code page 932, random
// files read both by the real GetPrivateProfileStringA and by our reader.
#include "exebase/game_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using game_settings::settingFrom;

// Counts repetitions, not bytes: a two-byte piece taken 60 times gives 120 bytes. Zero times gives
// an empty string.
std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Feeds the bytes straight to settingFrom, so no file is touched and the machine's code page plays
// no part. The literals must compile to code page 932 bytes, since the results are compared with
// them byte for byte.
TEST(GameSettings, ProfileRules) {
  struct Case {
    const char* what;
    // nullopt stands for a file that does not exist, which is distinct from an empty one, though
    // both lead to the default.
    std::optional<std::string> file;
    const char* key;
    std::string expected;
  };
  const std::string te = "テ";  // two bytes
  // In the case of the last `]`, the first header names the section `設定]x`, so title=1 is passed
  // over and the second header matches. The UTF-16 text is given its length, 30, because its zero
  // bytes would otherwise end it early; the `=` after its header is ignored. The values of 60
  // two-byte characters have 61 or 62 characters and pass the 99-character cut whole, so it is the
  // later byte cut that shortens them, to 99 and 98 bytes.
  const Case cases[] = {
      {"no file: the default", std::nullopt, "title", "テスト"},
      {"no section", "[other]\r\ntitle=x\r\n", "title", "テスト"},
      {"no key", "[設定]\r\nName=x\r\n", "title", "テスト"},
      {"a key without `=` is no value", "[設定]\r\ntitle\r\n", "title", "テスト"},
      {"an empty value", "[設定]\r\ntitle=\r\n", "title", ""},
      {"the value", "[設定]\r\ntitle=サンプルゲーム\r\n", "title", "サンプルゲーム"},
      {"keys and sections without regard to case", "[設定]\r\nTITLE=a\r\n", "title", "a"},
      {"spaces around key and value go", "[設定]\r\n\t title \t=  a b \t\r\n", "title", "a b"},
      {"a full-width space is no space", "[設定]\r\ntitle=　a　\r\n", "title", "　a　"},
      {"quotes around the value go", "[設定]\r\ntitle=\" a \"\r\n", "title", " a "},
      {"single quotes too", "[設定]\r\ntitle='a'\r\n", "title", "a"},
      {"unpaired quotes stay", "[設定]\r\ntitle=\"a'\r\n", "title", "\"a'"},
      {"one quote alone stays", "[設定]\r\ntitle=\"\r\n", "title", "\""},
      {"the first key of a name wins", "[設定]\r\ntitle=1\r\ntitle=2\r\n", "title", "1"},
      {"only the first section of a name counts", "[設定]\r\nName=n\r\n[設定]\r\ntitle=2\r\n", "title", "テスト"},
      {"a header up to the line's last `]`", "[設定]x]\r\ntitle=1\r\n[設定] ;c\r\ntitle=2\r\n", "title", "2"},
      {"trail bytes that look like `\\`, `[` and `]`", "[設定]\r\ntitle=表ゼゾ\r\n", "title", "表ゼゾ"},
      {"spaces inside the brackets go", "[ 設定\t]\r\ntitle=a\r\n", "title", "a"},
      {"a header without `]` is none", "[設定\r\ntitle=1\r\n", "title", "テスト"},
      {"LF and CR line ends", "[設定]\ntitle=a\rName=b\n", "Name", "b"},
      {"a UTF-8 file with its signature", "\xEF\xBB\xBF[\xE8\xA8\xAD\xE5\xAE\x9A]\r\ntitle=\xE3\x83\x86\r\n", "title", "テ"},
      {"a UTF-16 file with its signature",
       std::string("\xFF\xFE[\0\x2D\x8A\x9A\x5B]\0=\0\r\0\n\0t\0i\0t\0l\0e\0=\0\xC6\x30", 30), "title", "テ"},
      {"cut to 99 bytes", "[設定]\r\ntitle=" + std::string(120, 'T') + "\r\n", "title", std::string(99, 'T')},
      {"cut to whole characters: 1 + 49 * 2 bytes fit", "[設定]\r\ntitle=T" + repeated(te, 60) + "\r\n", "title",
       "T" + repeated(te, 49)},
      {"cut to whole characters: 2 + 48 * 2 bytes fit", "[設定]\r\ntitle=TT" + repeated(te, 60) + "\r\n", "title",
       "TT" + repeated(te, 48)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each key has its own default, so a wrong fallback shows up as a different text.
    const char* fallback = std::strcmp(c.key, "Name") == 0 ? "GAME" : "テスト";
    EXPECT_EQ(settingFrom(c.file, "設定", c.key, fallback), c.expected);
  }
}

// The real profile call, with game.ini's section and a zeroed buffer of the
// launcher's size (the call leaves the last byte alone when a character
// does not fit).
std::string realSetting(const std::string& path, const char* key, const char* fallback) {
  char buffer[game_settings::kMaxSettingBytes + 1] = {};
  GetPrivateProfileStringA("設定", key, fallback, buffer, sizeof buffer, path.c_str());
  // The conversion stops at the first zero byte.
  return buffer;
}

// A xorshift generator with a fixed seed: each run draws the same sequence, so a failing round can
// be repeated. The seed must not be zero, because shifts and XORs would then yield zero for ever.
class Random {
 public:
  uint32_t next() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
  }
  template <size_t N>
  const char* pick(const char* const (&items)[N]) {
    return items[next() % N];
  }

 private:
  uint32_t seed_ = 88172645u;
};

std::string randomProfile(Random& random) {
  static const char* const kHeaders[] = {"[設定]", "[設定]", "[ 設定 ]", "[設定", "[other]", "[設定]x", " [設定] ",
                                         "[設定]]", "[]", "[せってい]", "[設\x92\xe8]"};
  static const char* const kKeys[] = {"Name", "name", "title", "TITLE", " title", "title\t", "titl", "Name ",
                                      "", "タイトル", ";title"};
  static const char* const kSeparators[] = {"=", "=", " = ", "\t=", "=  ", "", "==", "= \x1a"};
  static const char* const kPieces[] = {"a",  "Z",  " ",  "\t", "\"", "'",  "=",  ";",   "[",    "]",
                                        "表", "ソ", "　", "テ", "ｱ",  "\\", "\x81", "\x80", "\xa0", "\xfd",
                                        "サンプルゲーム", "\x1a"};
  static const char* const kLineEnds[] = {"\r\n", "\r\n", "\n", "\r", "\r\n\r\n"};
  std::string file;
  // Now and then a signature: the rest is then read as UTF-8 or UTF-16.
  const uint32_t signature = random.next() % 10;
  if (signature == 0) file += "\xEF\xBB\xBF";
  if (signature == 1) file += "\xFF\xFE";
  const uint32_t lines = random.next() % 8;
  for (uint32_t line = 0; line < lines; ++line) {
    if (random.next() % 3 == 0) {
      file += random.pick(kHeaders);
    } else {
      file += random.pick(kKeys);
      file += random.pick(kSeparators);
      // Now and then a value long enough to be cut.
      const uint32_t pieces = random.next() % 6 == 0 ? 40 + random.next() % 80 : random.next() % 6;
      for (uint32_t i = 0; i < pieces; ++i) file += random.pick(kPieces);
    }
    file += random.pick(kLineEnds);
  }
  return file;
}

TEST(GameSettings, AgreesWithTheProfileCallInCodePage932) {
  if (GetACP() != 932) GTEST_SKIP() << "the profile call reads the file in code page " << GetACP() << ", not 932";
  testing_support::ScopedTempDir dir;
  Random random;
  for (int round = 0; round < 1500; ++round) {
    const std::string file = randomProfile(random);
    // A new file each round: the profile call keeps recently read files.
    const std::string name = "settings" + std::to_string(round) + ".ini";
    testing_support::writeFile(name, file);
    const std::string path = dir.path() + "\\" + name;
    for (const char* key : {"Name", "title"}) {
      const char* fallback = std::strcmp(key, "Name") == 0 ? "GAME" : "テスト";
      const std::string real = realSetting(path, key, fallback);
      ASSERT_EQ(settingFrom(file, "設定", key, fallback), real) << key << " in " << testing::PrintToString(file);
      // Handed over in small pieces, cut anywhere (inside a character, a
      // signature, a line end), the file gives the same.
      const size_t piece = 1 + random.next() % 7;
      ASSERT_EQ(settingFrom(file, "設定", key, fallback, piece), real)
          << key << " in pieces of " << piece << " in " << testing::PrintToString(file);
    }
    DeleteFileA(path.c_str());
  }
}

// A file of any size is read in bounded memory and gives the answer the
// text holds: a long comment line before the section, a value line far
// longer than the buffer. (Read whole, 600 MB of text and its UTF-16 form
// could never fit in the 32-bit launcher: it ended with std::bad_alloc.)
TEST(GameSettings, AFileOfAnySizeIsReadInBoundedMemory) {
  constexpr size_t kLong = 320u << 20;  // the size at which the launcher ended with std::bad_alloc
  constexpr size_t kMiB = 1u << 20;
  struct Case {
    const char* what;
    std::string head, filler, tail;  // the file: head, `length` bytes of filler, tail
    size_t length;
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"the section after a long comment", ";", "x", "\r\n[設定]\r\nName=FOUND\r\n", kLong, "Name", "FOUND"},
      {"a long value, cut", "[設定]\r\nName=", "ab", "\r\n", 16 * kMiB, "Name", repeated("ab", 49) + "a"},
      {"a long quoted value, cut", "[設定]\r\ntitle=\"", "テ", "\"\r\n", kMiB, "title", repeated("テ", 49)},
      {"a long key is no key", "[設定]\r\nName", " ", "x=1\r\nName=2\r\n", kMiB, "Name", "2"},
      {"a long header", "[", " ", "設定 ]\r\ntitle=T\r\n", kMiB, "title", "T"},
      {"many lines, the key on the last", "", "a=1\r\n", "\r\n[設定]\r\ntitle=END", kMiB, "title", "END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t at = 0;
    const size_t total = c.head.size() + c.length + c.tail.size();
    const game_settings::ByteSource source = [&](char* dest, size_t room) {
      size_t written = 0;
      for (; written < room && at < total; ++written, ++at) {
        if (at < c.head.size()) {
          dest[written] = c.head[at];
        } else if (at < c.head.size() + c.length) {
          dest[written] = c.filler[(at - c.head.size()) % c.filler.size()];
        } else {
          dest[written] = c.tail[at - c.head.size() - c.length];
        }
      }
      return written;
    };
    EXPECT_EQ(settingFrom(&source, "設定", c.key, "DEFAULT"), c.expected);
  }
}

}  // namespace
