// pak check as an operation: the rows a window would show, and the command
// line's report of them in Japanese.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/ops/check_folder.h"

namespace {

using folder_test::archive;
using folder_test::put;

// Keeps the keys of what is reported as events. Findings do not come this way but in CheckResult,
// so a check that finds faults can still leave keys empty.
class Problems : public pak_tool::OperationEvents {
 public:
  void report(pak_tool::Severity, const pak_tool::Message& message) override { keys.push_back(message.key); }
  std::vector<std::string> keys;
};

TEST(CheckFolder, GivesTheRowsAsData) {
  testing_support::ScopedTempDir dir;
  // Asked for a.ini, the lookup meets a.ini.bak in a.pak first, as that name begins with the one
  // asked, so a.ini in b.pak is never served.
  put(pak_host::joinPath("game", "a.pak"), archive({{"a.ini.bak", "old", {}}}));
  put(pak_host::joinPath("game", "b.pak"), archive({{"a.ini", "new", {}}}));
  pak_tool::CheckOptions options;
  options.folder = "game";
  options.product.productId = "OCSAMPLE";
  Problems events;
  pak_tool::CheckResult result;
  ASSERT_TRUE(pak_tool::checkFolder(options, result, events));
  EXPECT_TRUE(events.keys.empty());
  // True from checkFolder means only that the check ran; the unserved entry makes the outcome
  // Failed.
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Failed);
  // The archives are loose files of the folder too.
  ASSERT_EQ(result.found.names.size(), 4u);
  EXPECT_EQ(result.found.names[0].name, "a.ini");
  ASSERT_EQ(result.found.unserved.size(), 1u);
  EXPECT_EQ(result.found.unserved[0].reason, pak_tool::Reason::LongerName);
  // Archives count from 0, so 1 is b.pak.
  EXPECT_EQ(result.found.unserved[0].archive, 1u);
  std::vector<std::string> keys;
  for (const pak_tool::Message& m : result.found.problems) keys.push_back(m.key);
  // What examineFolder finds stands ahead of the problems checkFolder appends, so this key leads
  // the list.
  EXPECT_EQ(keys[0], "check.never_served");

  // A folder that cannot be opened is reported as an event, unlike the findings above, and ends
  // the check before any name is asked.
  pak_tool::CheckOptions missing;
  missing.folder = "nowhere";
  Problems failing;
  pak_tool::CheckResult none;
  EXPECT_FALSE(pak_tool::checkFolder(missing, none, failing));
  EXPECT_EQ(failing.keys, std::vector<std::string>{"common.detail"});
}

// A check tells its progress over the names and, asked to, stops at the
// next name: nothing found, nothing reported, the outcome Cancelled.
class Watching : public Problems {
 public:
  // With 0 the run is never cancelled.
  explicit Watching(uint64_t cancelAt) : cancelAt_(cancelAt) {}
  void stageStarted(pak_tool::Stage stage, uint64_t total) override {
    stages.push_back(stage);
    total_ = total;
  }
  // The request is raised inside this callback and must be seen at the next name, so one more call
  // is a failure. The limit is compared with >= because progress skips the numbers between its
  // events.
  void progress(uint64_t done, uint64_t total) override {
    EXPECT_FALSE(cancel_) << "progress after the cancel request";
    EXPECT_EQ(total, total_);
    last = done;
    if (cancelAt_ != 0 && done >= cancelAt_) cancel_ = true;
  }
  void progressEnded() override { ended = true; }
  bool cancelRequested() override { return cancel_; }
  std::vector<pak_tool::Stage> stages;
  uint64_t last = 0;
  bool ended = false;
  uint64_t total_ = 0;

 private:
  uint64_t cancelAt_;
  bool cancel_ = false;
};

TEST(CheckFolder, TellsItsProgressAndStopsWhenCancelled) {
  testing_support::ScopedTempDir dir;
  std::vector<pak_writer::Entry> entries;
  for (int i = 0; i < 2000; ++i) entries.push_back({"e" + std::to_string(i) + ".txt", "x", {}});
  // A name the launcher never serves: a finding a whole run reports.
  entries.push_back({"e1.txt", "again", {}});
  // 2001 entries and the archive itself make a total of 4003, enough for progress to go out only
  // at each 4th step.
  put(pak_host::joinPath("game", "a.pak"), archive(entries));
  pak_tool::CheckOptions options;
  options.folder = "game";
  options.product.productId = "OCSAMPLE";

  Watching whole(0);
  pak_tool::CheckResult all;
  ASSERT_TRUE(pak_tool::checkFolder(options, all, whole));
  EXPECT_EQ(whole.stages, std::vector<pak_tool::Stage>{pak_tool::Stage::Checking});
  // One loose file (the archive), its entries asked and judged.
  EXPECT_EQ(whole.total_, 1u + 2 * 2001u);
  // The steps end with an event at 4000; the closing one brings the count to 4003.
  EXPECT_EQ(whole.last, whole.total_);
  EXPECT_TRUE(whole.ended);
  EXPECT_FALSE(all.found.problems.empty());

  // The limit falls within the asking, which takes the first 1 + 2001 steps. 1000 is a multiple of
  // 4, so the request is raised right there and the next step stops the check before any entry is
  // judged.
  Watching cut(1000);
  pak_tool::CheckResult none;
  EXPECT_FALSE(pak_tool::checkFolder(options, none, cut));
  EXPECT_EQ(none.outcome, pak_tool::Outcome::Cancelled);
  EXPECT_LT(cut.last, cut.total_);
  EXPECT_TRUE(cut.ended);
  EXPECT_TRUE(cut.keys.empty());
  EXPECT_TRUE(none.found.names.empty());
  EXPECT_TRUE(none.found.unserved.empty());
  EXPECT_TRUE(none.found.problems.empty());
  // Notes are gathered only after the last chance to cancel, so they stay empty without a reset.
  EXPECT_TRUE(none.noteMessages.empty());
}

TEST(CheckFolder, TheCommandLineReportsInJapanese) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "a.pak"), archive({{"a.ini.bak", "old", {}}}));
  put(pak_host::joinPath("game", "b.pak"), archive({{"a.ini", "new", {}}}));
  const pak_test::Run r = pak_test::pak({"--lang", "ja", "check", "game", "--product-id", "OCSAMPLE"});
  EXPECT_EQ(r.code, 1);
  // The row for a.ini also gives the entry that answers, since its name differs from the request;
  // the row for a.ini.bak needs no such addition.
  const std::string expectedStart =
      u8"アーカイブ（ランチャーが探す順、2 個）:\n"
      u8"  1. a.pak  （バージョン 2、1 エントリ）\n"
      u8"  2. b.pak  （バージョン 2、1 エントリ）\n"
      "\n"
      u8"ランチャーが読む名前と読み込み元（4 個）:\n"
      u8"  a.pak     a.ini  （エントリ a.ini.bak）\n"
      "  a.pak     a.ini.bak\n"
      u8"  ファイル  a.pak\n"
      u8"  ファイル  b.pak\n"
      "\n"
      u8"自分の名前では読まれないエントリ（1 個）:\n"
      u8"  b.pak のエントリ 0「a.ini」: 代わりに a.pak のエントリ 0「a.ini.bak」が読まれます（名前がこのエントリの名前で"
      u8"始まっています）\n";
  EXPECT_NE(r.out.find(expectedStart), std::string::npos) << r.out;
  // Looked for on its own, so what the report prints between the lists and this sentence is left
  // open.
  EXPECT_NE(r.out.find(u8"  b.pak のエントリ 0「a.ini」は読まれることがありません。先に a.pak のエントリ 0「a.ini.bak」が"
                       u8"見つかります\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
