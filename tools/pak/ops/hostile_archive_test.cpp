// Archives made to attack the reader of a listing or a message: names that
// hold terminal controls, names extract refuses, a broken index.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "file/pak_format.h"
#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"

namespace {

using pak_test::contains;
using pak_test::pak;

bool holdsControlBytes(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7F) return true;
  }
  return false;
}

// "\r" only as a line end (Windows' console output); never inside a line.
bool holdsStrayReturn(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return true;
  }
  return false;
}

TEST(HostileArchive, NamesReachTheTerminalEscaped) {
  testing_support::ScopedTempDir dir;
  const std::string rewrite = "\x1b[2K\x1b[1Gfake_name.txt\r";
  const std::string title = "\x1b]0;owned\x07\\x.txt";
  testing_support::writeFile("game.pak", pak_writer::build({{rewrite, "a", {}}, {title, "b", {}}}));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list", "game.pak"},
           {"verify", "game.pak"},
           {"extract", "game.pak", "-C", "out"},
           {"extract", "game.pak", "-C", "out", "\x1b]0;x\x07"},
           {"find", ".", "\x1b[2K"},
           {"list", "--\x1b[2K", "game.pak"},  // CLI11's own message names the option
           {"\x1b[2K"},                        // an unknown command
       }) {
    SCOPED_TRACE(args.front());
    const pak_test::Run r = pak(args);
    EXPECT_FALSE(holdsControlBytes(r.out) || holdsStrayReturn(r.out)) << r.out;
    EXPECT_FALSE(holdsControlBytes(r.err) || holdsStrayReturn(r.err)) << r.err;
  }
  const pak_test::Run listed = pak({"list", "game.pak"});
  EXPECT_TRUE(contains(listed.out, "  \\x1B[2K\\x1B[1Gfake_name.txt\\x0D\n")) << listed.out;
  const pak_test::Run refused = pak({"extract", "game.pak", "-C", "out"});
  EXPECT_TRUE(contains(refused.err, "entry 1 \"\\x1B]0;owned\\x07\\x.txt\" refused")) << refused.err;
  // JSON has escapes of its own, and keeps the name as it is.
  const pak_test::Run json = pak({"list", "game.pak", "--json"});
  EXPECT_EQ(nlohmann::json::parse(json.out)["entries"][0]["name"], rewrite);
}

// What extract refuses, verify warns of; --strict fails on it.
TEST(HostileArchive, VerifyWarnsOfWhatExtractRefuses) {
  struct Case {
    std::vector<std::string> names;
    std::string warning;
  };
  const Case cases[] = {
      {{"..\\evil.txt"}, "entry 0 \"..\\evil.txt\": pak extract refuses it: the name has a '..' component"},
      {{"\\abs.txt"}, "pak extract refuses it: the name begins with a separator"},
      {{"C:evil.txt"}, "pak extract refuses it: the name holds ':'"},
      {{"sub\\nul .txt"}, "pak extract refuses it: a component is the Windows device name NUL"},
      {{"CONIN$"}, "the Windows device name CONIN$"},
      {{"bell\x07.txt"}, "entry 0 \"bell\\x07.txt\": pak extract refuses it: the name holds a character"},
      {{"bad\x81.txt"}, "pak extract refuses it: the name is not code page 932 text"},
      {{"x\\y.txt", "x/y.txt"}, "pak extract refuses entry 0 \"x\\y.txt\" and entry 1 \"x/y.txt\" would both be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    testing_support::ScopedTempDir dir;
    std::vector<pak_writer::Entry> entries = {{"fine.txt", "ok", {}}};
    for (const std::string& name : c.names) entries.push_back({name, "x", {}});
    // fine.txt sorts where the writer puts it: first, as in the cases.
    entries.push_back(entries.front());
    entries.erase(entries.begin());
    testing_support::writeFile("game.pak", pak_writer::build(entries));
    pak_test::Run r = pak({"verify", "game.pak"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "pak: game.pak: warning: ")) << r.err;
    EXPECT_TRUE(contains(r.err, c.warning)) << r.err;
    EXPECT_TRUE(contains(r.out, "game.pak: ok, version 2, ")) << r.out;
    r = pak({"verify", "game.pak", "--strict"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.out, "(--strict)")) << r.out;
    r = pak({"-q", "verify", "game.pak"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
}

// The index ends before its entries do: list --json still prints what it
// read, with the problem, and exits 1.
TEST(HostileArchive, ListJsonOfABrokenIndex) {
  testing_support::ScopedTempDir dir;
  pak::HeaderFields header;
  header.entryCount = 3;
  pak::EntryFields entry;
  entry.name = "a.txt";
  entry.offset = 0;
  entry.size = 1;
  std::string bytes = pak::encodeHeader(header) + pak::encodeEntry(0, entry);
  bytes += std::string("\x40\x00\x00\x00half", 8);  // entry 1 claims 64 name bytes
  testing_support::writeFile("broken.pak", bytes);
  const pak_test::Run r = pak({"list", "broken.pak", "--json"});
  EXPECT_EQ(r.code, 1);
  const nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["complete"], false);
  EXPECT_EQ(json["entryCount"], 3);
  ASSERT_EQ(json["entries"].size(), 1u);
  EXPECT_EQ(json["entries"][0]["name"], "a.txt");
  ASSERT_EQ(json["problems"].size(), 1u);
  EXPECT_TRUE(contains(json["problems"][0], "entry 1 of 3 runs past the end")) << r.out;
  EXPECT_TRUE(contains(r.err, "pak: broken.pak: the index ends early")) << r.err;

  // A file that is no archive at all: a document, with nothing read.
  testing_support::writeFile("text.pak", "[section]\r\n");
  const nlohmann::json none = nlohmann::json::parse(pak({"list", "text.pak", "--json"}).out);
  EXPECT_TRUE(none["version"].is_null());
  EXPECT_TRUE(none["entries"].empty());
  EXPECT_EQ(none["problems"].size(), 1u);
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

namespace {

// The 8.3 short name that the file system gives `longName` in a folder
// (Wine's differs from Windows': LONG~NYX, not LONGFO~1), asked of it.
std::string shortNameOf(const std::string& longName, bool folder) {
  if (folder) {
    CreateDirectoryA(longName.c_str(), nullptr);
  } else {
    testing_support::writeFile(longName, "");
  }
  char buffer[MAX_PATH] = "";
  const DWORD length = GetShortPathNameA(longName.c_str(), buffer, MAX_PATH);
  if (folder) {
    RemoveDirectoryA(longName.c_str());
  } else {
    DeleteFileA(longName.c_str());
  }
  return std::string(buffer, length);
}

// Two entries whose names the file system takes for one file (a long name
// and its 8.3 short name, for a folder on the way or for the file): the
// second is refused, the first keeps its bytes, whatever the number of
// threads, and the run fails.
TEST(HostileArchive, AShortNameNeverLandsOnAnotherEntrysFile) {
  testing_support::ScopedTempDir dir;
  const std::string folderAlias = shortNameOf("LongFolderName", true);
  const std::string fileAlias = shortNameOf("LongFileName.txt", false);
  ASSERT_FALSE(folderAlias.empty());
  ASSERT_NE(folderAlias, "LongFolderName");
  ASSERT_NE(fileAlias, "LongFileName.txt");
  struct Case {
    std::string first, second;
  };
  for (const Case& c : {Case{"LongFolderName\\a.txt", folderAlias + "\\a.txt"},
                        Case{"LongFileName.txt", fileAlias}}) {
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(c.second + " -j " + jobs);
      testing_support::writeFile("alias.pak", pak_writer::build({{c.first, "first", {}}, {c.second, "second", {}}}));
      RemoveDirectoryA("out");
      const pak_test::Run r = pak({"extract", "alias.pak", "-C", "out", "-j", jobs});
      EXPECT_EQ(r.code, 1) << r.err;
      EXPECT_TRUE(contains(r.err, "not written")) << r.err;
      std::vector<std::string> files = pak_test::filesBelow("out");
      ASSERT_EQ(files.size(), 1u) << r.err;
      EXPECT_EQ(testing_support::readFile("out\\" + files[0]), files[0] == "LongFileName.txt" ||
                                                                       files[0] == "LongFolderName/a.txt"
                                                                   ? "first"
                                                                   : "second");
      // verify --strict names the pair before anything is written.
      const pak_test::Run strict = pak({"verify", "--strict", "alias.pak"});
      EXPECT_EQ(strict.code, 1) << strict.out << strict.err;
      for (const std::string& f : files) DeleteFileA(("out\\" + f).c_str());
      RemoveDirectoryA("out\\LongFolderName");
      RemoveDirectoryA(("out\\" + folderAlias).c_str());
    }
  }
}

}  // namespace
#endif
