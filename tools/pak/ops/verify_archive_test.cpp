// pak verify as an operation: the verdict as data, a cancel request, and
// the command line's Japanese verdicts.
#include <gtest/gtest.h>

#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/ops/verify_archive.h"

namespace {

// Collects what the operation reports by message key, so a test compares keys and no wording.
// Whatever is not a Problem lands in warnings.
class Events : public pak_tool::OperationEvents {
 public:
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    (severity == pak_tool::Severity::Problem ? problems : warnings).push_back(message.key);
  }
  bool cancelRequested() override { return cancel; }
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  bool cancel = false;
};

// Two entries where the second cannot be reached by its own name: "A.INI.BAK" begins with "a.ini"
// once case is ignored, so a request for a.ini takes entry 0. Compression Never stores both
// plainly, and as neither is empty both count as plainEntries.
std::string shadowedArchive() {
  pak_writer::Settings plain;
  plain.compression = pak_writer::Compression::Never;
  return pak_writer::build({{"A.INI.BAK", "old", {}}, {"a.ini", "new", {}}}, plain);
}

TEST(VerifyArchive, GivesTheVerdictAsData) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("a.pak", shadowedArchive());
  Events events;
  pak_tool::VerifyResult result = pak_tool::verifyArchive("a.pak", events, false, 1);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Done);
  EXPECT_TRUE(result.indexRead);
  EXPECT_EQ(result.version, 2u);
  EXPECT_EQ(result.entries, 2u);
  EXPECT_EQ(result.problems, 0u);
  EXPECT_EQ(result.warnings, 1u);
  EXPECT_EQ(result.plainEntries, 2u);
  EXPECT_EQ(events.warnings, std::vector<std::string>{"verify.shadowed"});
  // --strict: the same warning fails the check.
  Events strict;
  EXPECT_EQ(pak_tool::verifyArchive("a.pak", strict, true, 1).outcome, pak_tool::Outcome::Failed);

  // Three bytes are too few for a header, so the check ends before there is an index and indexRead
  // stays false.
  testing_support::writeFile("short.pak", "PAK");
  Events broken;
  result = pak_tool::verifyArchive("short.pak", broken, false, 1);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Failed);
  EXPECT_FALSE(result.indexRead);
  EXPECT_EQ(result.problems, broken.problems.size());
  EXPECT_GT(result.problems, 0u);

  Events cancelled;
  // Set before the call, so the very first question about cancelling is answered yes. The archive
  // has a warning to give, which makes the empty list below meaningful.
  cancelled.cancel = true;
  EXPECT_EQ(pak_tool::verifyArchive("a.pak", cancelled, false, 1).outcome, pak_tool::Outcome::Cancelled);
  EXPECT_TRUE(cancelled.warnings.empty());
}

TEST(VerifyArchive, TheCommandLineJudgesInJapanese) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("a.pak", shadowedArchive());
  pak_test::Run r = pak_test::pak({"--lang", "ja", "verify", "a.pak"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, u8"pak: a.pak: 警告: エントリ 1「a.ini」は自分の名前では開けません。ランチャーは先にエントリ 0"
                   u8"「A.INI.BAK」を開きます\n");
  EXPECT_EQ(r.out, u8"a.pak: 正常です（バージョン 2、2 エントリ）、警告 1 件\n"
                   u8"a.pak: 2 個のエントリが無圧縮で格納されています。無圧縮のエントリには検査用の値がないため、"
                   u8"内容が変わっても検出できません。元のデータと比べるには pak diff DATA a.pak を使ってください\n");
  r = pak_test::pak({"--lang", "ja", "verify", "--strict", "a.pak"});
  EXPECT_EQ(r.code, 1);
  // Only the first line, the verdict, is compared; the text after it is left open.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), u8"a.pak: 警告 1 件（--strict のため失敗）");
}

}  // namespace
