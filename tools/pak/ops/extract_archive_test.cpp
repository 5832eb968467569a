// pak extract as an operation: the result as data, a cancel request, and
// the command line's Japanese rendering of its refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/ops/extract_archive.h"

namespace {

using pak_test::filesBelow;

class Events : public pak_tool::OperationEvents {
 public:
  void itemDone(const std::string& name) override { items.push_back(name); }
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    if (severity == pak_tool::Severity::Problem) problems.push_back(message.key);
  }
  bool cancelRequested() override { return cancel.requested(); }
  pak_tool::ExistingFiles existingFiles(const std::vector<std::string>& paths) override {
    asked.push_back(paths);
    if (answer == pak_tool::ExistingFiles::Stop) cancel.request();
    return answer;
  }
  std::vector<std::string> items;
  std::vector<std::vector<std::string>> asked;
  pak_tool::ExistingFiles answer = pak_tool::ExistingFiles::Replace;
  std::vector<std::string> problems;
  pak_tool::CancelFlag cancel;
};

pak_tool::ExtractOptions optionsFor(const std::string& archive) {
  pak_tool::ExtractOptions options;
  options.archive = archive;
  options.directory = "out";
  options.threads = 2;
  return options;
}

TEST(ExtractArchive, CountsWhatItWroteAndKept) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "a", {}}, {"b\\c.txt", "c", {}}}));
  Events first;
  pak_tool::ExtractResult result = pak_tool::extractArchive(optionsFor("game.pak"), first, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Done);
  EXPECT_EQ(result.written, 2u);
  EXPECT_EQ(first.items.size(), 2u);
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"a.txt", "b/c.txt"}));

  pak_tool::ExtractOptions keeping = optionsFor("game.pak");
  keeping.keep = true;
  Events second;
  result = pak_tool::extractArchive(keeping, second, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Done);
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.kept, 2u);

  Events refused;
  pak_tool::ExtractOptions missing = optionsFor("game.pak");
  missing.names = {"nothing"};
  result = pak_tool::extractArchive(missing, refused, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Failed);
  EXPECT_EQ(refused.problems, (std::vector<std::string>{"extract.no_such_entry", "common.nothing_written"}));
}

// A window's choice: entries by their number, names as stored (code page
// 932, which a NAME, host text, is not), and a name the index no longer
// holds at that number selects nothing.
TEST(ExtractArchive, TakesTheEntriesAWindowListed) {
  testing_support::ScopedTempDir dir;
  const std::string stored = "\x89\xe6\x91\x9c\\a.txt";  // 画像\a.txt
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "first", {}}, {"a.txt", "second", {}},
                                                            {stored, "image", {}}}));
  struct Case {
    const char* name;
    std::vector<pak_tool::ListedEntry> listed;
    pak_tool::Outcome outcome;
    std::vector<std::string> files;
    std::string content;  // of out/a.txt, when written
  };
  const Case cases[] = {
      // The second of two entries of one name: that one, not the first
      // the launcher opens.
      {"second of a name", {{1, "a.txt"}}, pak_tool::Outcome::Done, {"a.txt"}, "second"},
      {"code page 932", {{2, stored}}, pak_tool::Outcome::Done, {"\xe7\x94\xbb\xe5\x83\x8f/a.txt"}, ""},
      {"changed since listed", {{0, "b.txt"}}, pak_tool::Outcome::Failed, {}, ""},
      {"past the index", {{7, "a.txt"}}, pak_tool::Outcome::Failed, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("out");
    pak_tool::ExtractOptions options = optionsFor("game.pak");
    options.listed = c.listed;
    Events events;
    const pak_tool::ExtractResult result = pak_tool::extractArchive(options, events, nullptr);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(filesBelow("out"), c.files);
    if (!c.content.empty()) {
      EXPECT_EQ(testing_support::readFile("out/a.txt"), c.content);
    }
    if (c.outcome == pak_tool::Outcome::Failed) {
      EXPECT_EQ(events.problems, (std::vector<std::string>{"extract.no_such_entry", "common.nothing_written"}));
    }
  }
}

// Files in the way, without --keep: asked once with their paths, before
// anything is written; the answer replaces them, keeps them (as --keep) or
// stops the run.
TEST(ExtractArchive, AsksAboutFilesThatExist) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "new a", {}}, {"b.txt", "new b", {}}}));
  struct Case {
    pak_tool::ExistingFiles answer;
    pak_tool::Outcome outcome;
    std::string a;  // out/a.txt after the run
    bool bWritten;
  };
  const Case cases[] = {{pak_tool::ExistingFiles::Replace, pak_tool::Outcome::Done, "new a", true},
                        {pak_tool::ExistingFiles::Keep, pak_tool::Outcome::Done, "edited", true},
                        {pak_tool::ExistingFiles::Stop, pak_tool::Outcome::Cancelled, "edited", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    std::filesystem::remove_all("out");
    testing_support::makeDirectories("out");
    testing_support::writeFile("out/a.txt", "edited");
    Events events;
    events.answer = c.answer;
    const pak_tool::ExtractResult result = pak_tool::extractArchive(optionsFor("game.pak"), events, nullptr);
    EXPECT_EQ(result.outcome, c.outcome);
    ASSERT_EQ(events.asked.size(), 1u);
    ASSERT_EQ(events.asked[0].size(), 1u);
    EXPECT_NE(events.asked[0][0].find("a.txt"), std::string::npos);
    EXPECT_EQ(testing_support::readFile("out/a.txt"), c.a);
    EXPECT_EQ(std::filesystem::exists("out/b.txt"), c.bWritten);
    EXPECT_TRUE(events.problems.empty());
  }
  // Nothing in the way, or --keep: nothing to ask.
  std::filesystem::remove_all("out");
  Events fresh;
  EXPECT_EQ(pak_tool::extractArchive(optionsFor("game.pak"), fresh, nullptr).outcome, pak_tool::Outcome::Done);
  pak_tool::ExtractOptions keeping = optionsFor("game.pak");
  keeping.keep = true;
  EXPECT_EQ(pak_tool::extractArchive(keeping, fresh, nullptr).kept, 2u);
  EXPECT_TRUE(fresh.asked.empty());
}

// Asked before the first entry, a cancel writes nothing and leaves no
// temporary file.
TEST(ExtractArchive, ACancelBeforeTheFirstEntryWritesNothing) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", std::string(1 << 20, 'a'), {}},
                                                            {"b.txt", "b", {}}}));
  Events events;
  events.cancel.request();
  const pak_tool::ExtractResult result = pak_tool::extractArchive(optionsFor("game.pak"), events, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Cancelled);
  EXPECT_LE(result.written, 2u);
  EXPECT_EQ(filesBelow("out").size(), result.written);
  EXPECT_TRUE(events.problems.empty());
}

TEST(ExtractArchive, TheCommandLineRefusesInJapanese) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"x\\y.txt", "1", {}}, {"x/y.txt", "2", {}}}));
  pak_test::Run r = pak_test::pak({"--lang", "ja", "extract", "game.pak", "-C", "out"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, u8"pak: エントリ 0「x\\y.txt」とエントリ 1「x/y.txt」が同じファイル out" +
                       std::string(1, pak_host::separator()) +
                       "x" + std::string(1, pak_host::separator()) +
                       u8"y.txt に書き出されてしまいます。ランチャーは「x\\y.txt」ではエントリ 0 を、「x/y.txt」では"
                       u8"エントリ 1 を開きます\npak: 何も書き込みませんでした\n");
  r = pak_test::pak({"--lang", "ja", "extract", "game.pak", "nothing"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, u8"pak: nothing: そのようなエントリはありません\npak: 何も書き込みませんでした\n");
}

}  // namespace
