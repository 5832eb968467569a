// pak diff as an operation: the differences as data, and the command
// line's Japanese rendering of them.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/ops/diff_sides.h"

namespace {

using folder_test::archive;
using folder_test::put;

// Keeps the message key of each Problem event in the order reported and drops events of other
// severities, so a folder's Info notes cannot make a test fail.
class Problems : public pak_tool::OperationEvents {
 public:
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    if (severity == pak_tool::Severity::Problem) keys.push_back(message.key);
  }
  std::vector<std::string> keys;
};

// The x.txt pair shares one lookup key, so its two spellings meet as one entry: it counts as
// caseRenamed and, since "1" differs from "2", also as changed, under B's spelling. same.txt lands
// in no list.
TEST(DiffSides, GivesTheDifferencesAsData) {
  testing_support::ScopedTempDir dir;
  put("a.pak", archive({{"same.txt", "1", {}}, {"old.txt", "o", {}}, {"x.txt", "1", {}}}));
  put("b.pak", archive({{"new.txt", "n", {}}, {"same.txt", "1", {}}, {"X.TXT", "2", {}}}));
  Problems events;
  const pak_tool::DiffResult result = pak_tool::diffSides("a.pak", "b.pak", events);
  EXPECT_FALSE(result.trouble);
  EXPECT_EQ(result.differences.added, std::vector<std::string>{"new.txt"});
  EXPECT_EQ(result.differences.removed, std::vector<std::string>{"old.txt"});
  EXPECT_EQ(result.differences.changed, std::vector<std::string>{"X.TXT"});
  ASSERT_EQ(result.differences.caseRenamed.size(), 1u);
  EXPECT_TRUE(events.keys.empty());

  // A side that is missing stops the run before any comparison: trouble is set, and its one
  // problem arrives as an event, not in differences.problems.
  Problems missing;
  EXPECT_TRUE(pak_tool::diffSides("a.pak", "nowhere", missing).trouble);
  EXPECT_EQ(missing.keys, std::vector<std::string>{"diff.missing"});
}

// Pins the exit codes too: 1 when differences are found, printed to the output, and 2 when a side
// cannot be read, with the message going to the error stream.
TEST(DiffSides, TheCommandLineSaysItInJapanese) {
  testing_support::ScopedTempDir dir;
  put("a.pak", archive({{"old.txt", "o", {}}, {"x.txt", "1", {}}}));
  put("b.pak", archive({{"new.txt", "n", {}}, {"X.TXT", "2", {}}}));
  pak_test::Run r = pak_test::pak({"--lang", "ja", "diff", "a.pak", "b.pak"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, u8"追加      new.txt\n削除      old.txt\n大小文字  x.txt -> X.TXT\n変更      X.TXT\n"
                   u8"追加 1、削除 1、変更 1、大文字・小文字だけの変更 1\n");
  r = pak_test::pak({"--lang", "ja", "diff", "a.pak", "nowhere"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, u8"pak: nowhere: ファイルまたはフォルダーが見つかりません\n");
}

}  // namespace
