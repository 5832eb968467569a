// extract plans every target before it writes: hostile archives whose
// entries land on one file, on each other's folders or on what DIR holds
// are refused whole, and NAMEs choose entries as the launcher finds them.
#include "tools/pak/ops/extract_plan.h"

#include <gtest/gtest.h>

#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"

namespace {

using pak_test::contains;
using pak_test::filesBelow;
using pak_test::pak;

// Each entry's contents repeat its own name, so the bytes of an extracted file tell which entry
// they came from. The position in `names` becomes the entry number that the expected messages
// quote.
std::string archiveOf(const std::vector<std::string>& names) {
  std::vector<pak_writer::Entry> entries;
  for (const std::string& name : names) entries.push_back({name, "data of " + name, {}});
  return pak_writer::build(entries);
}

TEST(ExtractPlan, EntriesThatLandOnOneFileAreRefusedWhole) {
  struct Case {
    std::vector<std::string> names;
    // A part of stderr, not all of it: the first two cases use the same names to check two parts
    // of what is reported about one pair.
    std::string expected;
  };
  // One component of 300 ASCII characters, over the limit of 255. The cases use it as a file name
  // and as a folder in the middle of a path, since the limit holds for each component and not only
  // for the last.
  const std::string kLong(300, 'x');
  // Two names can collide on disk and still differ for the launcher: x\y.txt and x/y.txt reach one
  // file but open entries 0 and 1, while Readme.txt and README.TXT both open entry 0. The
  // file-against-folder clash is tried with the file first and with the file second, because the
  // plan must find it in either order.
  const Case cases[] = {
      {{"x\\y.txt", "x/y.txt"},
       "entry 0 \"x\\y.txt\" and entry 1 \"x/y.txt\" would both be written to out"},
      {{"x\\y.txt", "x/y.txt"},
       "asked for \"x\\y.txt\", the launcher opens entry 0, asked for \"x/y.txt\", entry 1"},
      // 纊 in its NEC-selected IBM and its IBM extension form
      {{"ok.txt", "\xED\x40.txt", "\xFA\x5C.txt"},
       "entry 1 \"" + pak_host::forTerminal("\xED\x40.txt") + "\" and entry 2 \"" +
           pak_host::forTerminal("\xFA\x5C.txt") + "\" would both be written"},
      {{"Readme.txt", "README.TXT"}, "asked for either name, the launcher opens entry 0"},
      {{"a.txt", "a.txt"}, "entry 0 \"a.txt\" and entry 1 \"a.txt\" would both be written"},
      {{"a", "a\\b"}, "entry 0 \"a\" is a file where entry 1 \"a\\b\" needs a folder"},
      {{"a\\b", "A"}, "entry 1 \"A\" is a file where entry 0 \"a\\b\" needs a folder"},
      {{"ok.txt", kLong}, "refused: the name \"" + kLong + "\" is 300 "},
      {{"ok.txt", "dir\\" + kLong + "\\x"}, "more than the 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Made anew for each case and before any file is touched: game.pak and out are relative paths
    // that belong in this folder, and an out left by an earlier case would spoil the check for
    // Missing.
    testing_support::ScopedTempDir dir;
    testing_support::writeFile("game.pak", archiveOf(c.names));
    const pak_test::Run r = pak({"extract", "game.pak", "-C", "out"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, c.expected)) << r.err;
    EXPECT_TRUE(contains(r.err, "pak: nothing written")) << r.err;
    // Not even the folder out may exist, although some cases also hold a harmless ok.txt: one
    // refused entry stops the whole run before the first directory is made.
    EXPECT_EQ(pak_host::nodeKind("out"), pak_host::NodeKind::Missing);
  }
}

// In Japanese, why extract refuses a name (and verify's warning that it
// would) is Japanese through and through.
// A component in the 8.3 form beside a long one it may stand for, in the
// same folder: verify --strict warns of the pair (the system makes the
// short names, Windows LONGFO~1, Wine LONG~NYX).
TEST(ExtractPlan, ShortNamesThatMayStandForAnotherEntrysName) {
  struct Case {
    std::vector<std::string> names;
    // How many pairs shortNameAliases must return for the two names, 0 where the short form cannot
    // stand for the other.
    size_t aliases;
  };
  // The Windows form keeps the first six characters without inner dots, so data.backup.old gives
  // DATABA~1.OLD; the Wine form keeps four, so LongFolderName gives long~nyx. Case is ignored, but
  // the start, the extension and the parent folder must all agree.
  const Case cases[] = {
      {{"LongFolderName\\a.txt", "LONGFO~1\\a.txt"}, 1},
      {{"LongFolderName\\a.txt", "long~nyx\\b.txt"}, 1},
      {{"data.backup.old", "DATABA~1.OLD"}, 1},
      {{"LongFileName.txt", "LONGFI~1.TXT"}, 1},
      {{"LongFileName.txt", "LONGFI~1.DAT"}, 0},         // another extension
      {{"abc\\x.txt", "ABC~1\\x.txt"}, 0},             // abc has no short name of its own
      {{"one\\LongFolderName\\a", "LONGFO~1\\a"}, 0},  // other folders
      {{"LongFolderName\\a.txt", "OTHER~1\\a.txt"}, 0},
      {{"LongFolderName\\a.txt", "LongFolderName\\b.txt"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<pak_tool::IndexEntry> entries;
    for (const std::string& name : c.names) {
      pak_tool::IndexEntry e;
      // Taken before the push, so the entries are numbered 0 and 1 as an index would number them.
      e.number = static_cast<uint32_t>(entries.size());
      e.name = name;
      e.fields.name = name;
      entries.push_back(e);
    }
    EXPECT_EQ(pak_tool::shortNameAliases(entries).size(), c.aliases) << c.names[1];
  }
  // The same kind of pair once more through the command line, where --strict has to turn the
  // finding into exit code 1 and the message has to name both the component and the entry it may
  // stand for.
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("alias.pak", archiveOf({"LongFolderName\\a.txt", "LONGFO~1\\a.txt"}));
  const pak_test::Run r = pak({"verify", "--strict", "alias.pak"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(contains(r.err, "entry 1 \"LONGFO~1\\a.txt\": LONGFO~1 may be Windows' 8.3 short name of "
                              "LongFolderName in entry 0 \"LongFolderName\\a.txt\""))
      << r.err;
}

// Each bad name sits beside a good ok.txt and goes through extract and verify, which must give the
// same reason. Looking for the expected text alone would miss an untranslated rest of the message,
// so the remaining English words are checked too.
TEST(ExtractPlan, RefusalsOfUnsafeNamesInJapanese) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"..\\evil.txt", u8"名前に '..' の要素があります"},
      {"a:b.txt", u8"名前に ':' が含まれています"},
      {"\\abs.txt", u8"名前が区切り文字で始まっています"},
      {"dir\\CON.txt", u8"要素が Windows のデバイス名 CON です"},
      {"dir.\\a.txt", u8"要素の末尾が '.' か空白で"},
      {"a\\\\b.txt", u8"名前に空の要素があります"},
  };
  // Words in Latin letters that may rightly stand in a Japanese message: parts of the entry names
  // and paths, the device name, Windows and the command. Another case whose name holds a new word
  // needs that word added here.
  const std::vector<std::string> names = {"evil", "txt", "abs", "dir", "CON", "Windows", "out", "game", "extract"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ScopedTempDir dir;
    testing_support::writeFile("game.pak", archiveOf({"ok.txt", c.name}));
    const pak_test::Run r = pak({"--lang", "ja", "extract", "game.pak", "-C", "out"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.err, c.expected)) << r.err;
    EXPECT_EQ(pak_test::englishWords(r.err, names), std::vector<std::string>{}) << r.err;
    // Only verify's text is compared here, not its exit code.
    const pak_test::Run verified = pak({"--lang", "ja", "verify", "game.pak"});
    EXPECT_TRUE(contains(verified.err, c.expected)) << verified.err;
    EXPECT_EQ(pak_test::englishWords(verified.err, names), std::vector<std::string>{}) << verified.err;
  }
}

#ifndef _WIN32
// 100 kanji are 200 bytes in the archive and 300 as a UTF-8 file name.
TEST(ExtractPlan, TheLengthThatCountsIsTheHostNames) {
  testing_support::ScopedTempDir dir;
  std::string name;
  // The stored name of 200 bytes would pass a check against 255; only measuring the converted
  // name, 100 times 3 bytes, refuses it.
  for (int i = 0; i < 100; ++i) name += "\x8A\xBF";  // 漢
  testing_support::writeFile("game.pak", archiveOf({name}));
  const pak_test::Run r = pak({"extract", "game.pak", "-C", "out"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(contains(r.err, "is 300 bytes long, more than the 255 the file system allows")) << r.err;
}
#endif

TEST(ExtractPlan, WhatDirHoldsIsPartOfThePlan) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", archiveOf({"a.txt", "b\\c.txt", "d.txt"}));
  pak_tool::Message error;
  // Makes a folder with the very name that entry 2 needs for its file.
  ASSERT_TRUE(pak_host::makeDirectories(pak_host::joinPath("out", "d.txt"), error)) << pak_tool::render(pak_tool::Language::English, error);
  testing_support::writeFile(pak_host::joinPath("out", "b"), "a file where a folder is needed");
  const pak_test::Run r = pak({"extract", "game.pak", "-C", "out"});
  EXPECT_EQ(r.code, 1);
  // The entry is shown with the backslash it is stored with, the path on disk with the host's
  // separator, so the expected text is put together for the platform.
  EXPECT_TRUE(contains(r.err, "entry 1 \"b\\c.txt\" refused: out" + std::string(1, pak_host::separator()) +
                                  "b exists and is not a folder"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "entry 2 \"d.txt\" refused: out" + std::string(1, pak_host::separator()) +
                                  "d.txt exists as a folder"))
      << r.err;
  // filesBelow lists files only, so the folder d.txt made above does not appear.
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"b"}));  // a.txt not written either
}

TEST(ExtractPlan, ExistingFilesAreReplacedOrWithKeepKept) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", archiveOf({"a.txt", "b.txt"}));
  testing_support::writeFile(pak_host::joinPath("out", "a.txt"), "mine");
  // A file kept is no failure: the exit code stays 0 and the entries without an existing file are
  // still written.
  pak_test::Run r = pak({"extract", "game.pak", "-C", "out", "--keep"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::string text, error;
  ASSERT_TRUE(pak_host::readFile(pak_host::joinPath("out", "a.txt"), text, error));
  EXPECT_EQ(text, "mine");
  ASSERT_TRUE(pak_host::readFile(pak_host::joinPath("out", "b.txt"), text, error));
  EXPECT_EQ(text, "data of b.txt");

  // Runs over what the first extract left, so both targets exist by now and, without --keep, a.txt
  // must lose its old contents.
  r = pak({"extract", "game.pak", "-C", "out"});
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(pak_host::readFile(pak_host::joinPath("out", "a.txt"), text, error));
  EXPECT_EQ(text, "data of a.txt");
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"a.txt", "b.txt"}));  // no temporary file left
}

// The names are chosen to catch matching by prefix: script\product.ini also begins the .bak entry,
// and data also begins database.txt.
TEST(ExtractPlan, NamesAreFoundAsTheLauncherFindsThem) {
  const std::vector<std::string> names = {"Script\\Product.ini", "script\\product.ini.bak", "data\\a.txt",
                                          "data\\sub\\b.txt",    "database.txt",            "x.txt"};
  struct Case {
    std::vector<std::string> args;
    // The exact list filesBelow must return, in its order and with forward slashes. The files keep
    // the spelling stored in the archive, not the one asked for.
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {{"script/product.ini"}, {"Script/Product.ini"}},  // not the .bak: whole names only
      {{"SCRIPT\\PRODUCT.INI"}, {"Script/Product.ini"}},
      {{"data"}, {"data/a.txt", "data/sub/b.txt"}},      // a folder, not database.txt
      {{"data/"}, {"data/a.txt", "data/sub/b.txt"}},
      {{"*.txt"}, {"data/a.txt", "data/sub/b.txt", "database.txt", "x.txt"}},
      {{"data/*.txt"}, {"data/a.txt", "data/sub/b.txt"}},
      {{"d*"}, {"data/a.txt", "data/sub/b.txt", "database.txt"}},
      {{"?.txt"}, {"x.txt"}},
      {{"--exclude", "sub", "--exclude", "*.ini*"}, {"data/a.txt", "database.txt", "x.txt"}},
      {{"data", "x.txt", "data\\a.txt"}, {"data/a.txt", "data/sub/b.txt", "x.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    testing_support::ScopedTempDir dir;
    testing_support::writeFile("game.pak", archiveOf(names));
    std::vector<std::string> args = {"extract", "game.pak", "-C", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const pak_test::Run r = pak(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(filesBelow("out"), c.written);
  }
}

TEST(ExtractPlan, ANameTakesTheEntryTheLauncherOpens) {
  testing_support::ScopedTempDir dir;
  // Built directly and not with archiveOf, so that the contents tell the two entries apart
  // whatever name the file gets.
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "first", {}}, {"A.TXT", "second", {}}}));
  EXPECT_EQ(pak({"extract", "game.pak", "-C", "out"}).code, 1);  // the pair is refused
  // A.txt is spelled like neither entry, yet it selects entry 0 alone. With entry 1 left out
  // nothing collides, and the archive refused a line earlier can be extracted.
  const pak_test::Run r = pak({"extract", "game.pak", "-C", "out", "A.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::string text, error;
  ASSERT_TRUE(pak_host::readFile(pak_host::joinPath("out", "a.txt"), text, error)) << error;
  EXPECT_EQ(text, "first");
}

TEST(ExtractPlan, ANameThatSelectsNothingWritesNothing) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", archiveOf({"a.txt", "b.txt"}));
  // a.txt does exist, but the pattern beside it matches nothing, and that alone must keep a.txt
  // from being written.
  const pak_test::Run r = pak({"extract", "game.pak", "-C", "out", "a.txt", "*.ini"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(contains(r.err, "pak: *.ini: no such entry\n")) << r.err;
  EXPECT_EQ(pak_host::nodeKind("out"), pak_host::NodeKind::Missing);
}

TEST(ExtractPlan, ToStandardOutput) {
  testing_support::ScopedTempDir dir;
  // One entry is packed and one holds a NUL byte, hence the explicit length of 3: the output must
  // be byte for byte the contents, with no line end changed and nothing cut at the NUL.
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "A\r\n", pak_writer::Compression::Always},
                                                            {"b.txt", std::string("B\0\n", 3), {}}}));
  pak_test::Run r = pak({"extract", "game.pak", "-O", "b.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, std::string("B\0\n", 3));
  // Without names every entry is written in index order with nothing between them: 3 bytes of
  // a.txt and 3 of b.txt make the 6 expected.
  r = pak({"extract", "game.pak", "--to-stdout"});
  EXPECT_EQ(r.out, std::string("A\r\nB\0\n", 6));
  EXPECT_EQ(r.err, "");
  // Neither run may leave a file behind, so the archive is still alone in the folder.
  EXPECT_EQ(filesBelow("."), (std::vector<std::string>{"game.pak"}));
}

}  // namespace
