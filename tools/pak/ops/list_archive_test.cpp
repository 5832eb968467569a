// pak list and find as operations: their results as data, and the command
// line's Japanese rendering of them.
#include <gtest/gtest.h>

#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/ops/list_archive.h"

namespace {

// Keeps the key of each reported message in order, so a test can compare the whole list. Nothing
// clears the list, so a run that checks its own reports needs a fresh object. A severity other
// than Problem fails the test, but the key is still recorded.
class Problems : public pak_tool::OperationEvents {
 public:
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    EXPECT_EQ(severity, pak_tool::Severity::Problem);
    keys.push_back(message.key);
  }
  std::vector<std::string> keys;
};

TEST(ListArchive, GivesTheIndexAsData) {
  testing_support::ScopedTempDir dir;
  const std::string bytes = pak_writer::build({{"a.txt", "aaaa", {}}, {"b\\c.txt", "c", {}}});
  testing_support::writeFile("game.pak", bytes);
  const pak_tool::ListResult listed = pak_tool::listArchive("game.pak");
  EXPECT_EQ(listed.outcome, pak_tool::Outcome::Done);
  EXPECT_TRUE(listed.complete);
  EXPECT_TRUE(listed.headerRead);
  EXPECT_EQ(listed.header.version, 2u);
  ASSERT_EQ(listed.entries.size(), 2u);
  EXPECT_EQ(listed.entries[1].name, "b\\c.txt");
  // The contents "aaaa" are four bytes long.
  EXPECT_EQ(listed.entries[0].fields.size, 4u);
  EXPECT_TRUE(listed.problemMessages.empty());

  // Cut short: what was read, and why the rest was not.
  testing_support::writeFile("short.pak", bytes.substr(0, 10));
  // Ten bytes do not reach the end of the index, so complete stays false and the outcome is
  // Failed, with at least one problem saying why.
  const pak_tool::ListResult cut = pak_tool::listArchive("short.pak");
  EXPECT_EQ(cut.outcome, pak_tool::Outcome::Failed);
  EXPECT_FALSE(cut.complete);
  EXPECT_FALSE(cut.problemMessages.empty());
}

TEST(ListArchive, TheCommandLineListsInJapanese) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "aaaa", {}}}));
  const pak_test::Run r = pak_test::pak({"--lang", "ja", "list", "game.pak"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The headings' characters take two columns each.
  const std::string lines = r.out;
  // Only the text before the first newline is compared, which leaves the entry rows out of this
  // check.
  EXPECT_EQ(lines.substr(0, lines.find('\n')), u8"    サイズ 格納サイズ 形式        位置  名前");
  EXPECT_NE(lines.find(u8" 無圧縮 "), std::string::npos) << lines;
}

TEST(FindInFolder, GivesTheEntryAsDataOrOneProblem) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"script\\product.ini", "[x]", {}}}));
  Problems events;
  // The request differs from the stored name in case and leaves out ".ini", so this passes only if
  // the lookup ignores case and accepts the beginning of a name.
  const pak_tool::FindResult found = pak_tool::findInFolder(".", "SCRIPT\\PRODUCT", events);
  EXPECT_EQ(found.outcome, pak_tool::Outcome::Done);
  EXPECT_EQ(found.entry, "script\\product.ini");
  EXPECT_EQ(found.size, 3u);
  EXPECT_TRUE(events.keys.empty());

  struct Case {
    const char* directory;
    const char* name;
    const char* key;
    const char* japanese;
  };
  const std::vector<Case> cases = {
      {".", "nothing", "find.not_found",
       u8"pak: 見つかりません: . のどのアーカイブにも、名前が nothing で始まるエントリはありません\n"},
      {"game.pak", "x", "find.not_a_directory", u8"pak: game.pak: フォルダーではありません\n"},
  };
  // Each case runs twice: the direct call gives the message key, the command line its Japanese
  // text and exit code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Problems failing;
    EXPECT_EQ(pak_tool::findInFolder(c.directory, c.name, failing).outcome, pak_tool::Outcome::Failed);
    // Comparing with a one-element list also fails when nothing is reported or when a second
    // problem follows the first.
    EXPECT_EQ(failing.keys, std::vector<std::string>{c.key});
    const pak_test::Run r = pak_test::pak({"--lang", "ja", "find", c.directory, c.name});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, c.japanese);
  }
  const pak_test::Run r = pak_test::pak({"--lang", "ja", "find", ".", "script"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The path is the given "." joined to the archive's name, so the separator has to come from the
  // host.
  EXPECT_EQ(r.out, u8"アーカイブ: " + std::string(".") + pak_host::separator() +
                       u8"game.pak\nエントリ:   script\\product.ini\nサイズ:     3 バイト（無圧縮で格納）\n");
}

}  // namespace
