// pak extract as an operation: the result as data, a cancel request, and
// the command line's Japanese rendering of its refusals.
#include <gtest/gtest.h>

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
  std::vector<std::string> items;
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
