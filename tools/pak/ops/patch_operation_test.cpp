// pak patch as an operation: the plan as data before anything is written,
// and the command line's Japanese report of it.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/ops/patch_operation.h"

namespace {

using folder_test::archive;
using folder_test::put;
using folder_test::putNamed;

// Keeps the keys of Problem events in the order reported. Notes, infos and warnings are dropped,
// so an empty list means that nothing was refused.
class Problems : public pak_tool::OperationEvents {
 public:
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    if (severity == pak_tool::Severity::Problem) keys.push_back(message.key);
  }
  std::vector<std::string> keys;
};

std::string inGame(const std::string& name) { return pak_host::joinPath("game", name); }

// One file of each kind: a.txt differs from the archive's, b.txt holds the same byte, and c.txt is
// not in the archive at all.
void putFolders() {
  put(inGame("data.pak"), archive({{"a.txt", "a", {}}, {"b.txt", "b", {}}}));
  putNamed("new", "a.txt", "changed");
  putNamed("new", "b.txt", "b");
  putNamed("new", "c.txt", "c");
}

// The paths are relative, so the current directory must be the one putFolders wrote into.
pak_tool::PatchOptions optionsFor(const std::string& output) {
  pak_tool::PatchOptions options;
  options.create.output = inGame(output);
  options.create.directory = "new";
  options.create.paths = {"."};
  options.gameFolder = "game";
  return options;
}

// The same folders are planned under two names: one that sorts ahead of data.pak and one that
// sorts after it.
TEST(PreparePatch, GivesThePlanAsData) {
  testing_support::ScopedTempDir dir;
  putFolders();
  Problems events;
  const pak_tool::PatchResult result = pak_tool::preparePatch(optionsFor("0patch.pak"), events);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Done);
  EXPECT_TRUE(events.keys.empty());
  EXPECT_EQ(result.counts[0], 1u);  // c.txt
  EXPECT_EQ(result.counts[1], 1u);  // a.txt
  // b.txt, which is counted but not packed.
  EXPECT_EQ(result.plan.unchanged, 1u);
  EXPECT_EQ(result.sortsAheadOf, "data.pak");
  EXPECT_FALSE(result.nothingDiffers);
  // The single "." has been replaced by the two packed files.
  EXPECT_EQ(result.write.paths.size(), 2u);
  EXPECT_FALSE(pak_test::exists(inGame("0patch.pak")));

  // 'z' sorts after the 'd' of data.pak, whose a.txt the patch would have to override. 0zpatch.pak
  // is free and sorts ahead, hence the key of the refusal that carries a proposal.
  Problems refused;
  EXPECT_EQ(pak_tool::preparePatch(optionsFor("zpatch.pak"), refused).outcome, pak_tool::Outcome::Failed);
  EXPECT_EQ(refused.keys, (std::vector<std::string>{"patch.sorts_after_proposal", "common.nothing_written"}));
}

// Runs the command line on the same two names, first as a dry run that succeeds, then as a real
// run that is refused with exit code 1.
TEST(PreparePatch, TheCommandLineReportsInJapanese) {
  testing_support::ScopedTempDir dir;
  putFolders();
  pak_test::Run r = pak_test::pak(
      {"--lang", "ja", "patch", inGame("0patch.pak"), "--changed-from", "game", "-C", "new", ".", "--dry-run"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, u8"変更      a.txt\n新規      c.txt\n"
                   u8"0patch.pak: 新規 1、変更 1、引き継ぎ 0、変更なし 1。data.pak より前に並びます\n"
                   u8"試行のみ: 何も書き込みませんでした\n");
  r = pak_test::pak({"--lang", "ja", "patch", inGame("zpatch.pak"), "--changed-from", "game", "-C", "new", "."});
  EXPECT_EQ(r.code, 1);
  // The match stops just before the proposed name, so the test does not depend on which name is
  // offered.
  EXPECT_NE(r.err.find(u8"pak: zpatch.pak は a.txt を持つ data.pak より後に並んでしまいます。たとえば "),
            std::string::npos)
      << r.err;
}

}  // namespace
