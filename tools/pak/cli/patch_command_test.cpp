// pak patch as a command: what it writes, and when it writes nothing.
#include <gtest/gtest.h>

#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/host/host.h"

namespace {

using folder_test::archive;
using folder_test::exists;
using folder_test::pak;
using folder_test::put;
using folder_test::putNamed;

std::string inGame(const std::string& name) { return pak_host::joinPath("game", name); }

TEST(PatchCommand, WritesNothingWhenItMustNot) {
  struct Case {
    const char* what;
    std::string archive;  // game/data.pak
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;  // in standard output or error
  };
  const std::string base = archive({{"a.txt", "a", {}}, {"b.txt", "b", {}}});
  const std::vector<Case> cases = {
      {"nothing differs", base, {"patch", inGame("0patch.pak"), "--changed-from", "game", "-C", "same", "."}, 0,
       "nothing differs from what the folder serves: no patch written"},
      {"a name the launcher does not read", base,
       {"patch", inGame("0patch.zip"), "--changed-from", "game", "-C", "new", "."}, 1,
       "the launcher reads only archives named *.pak"},
      {"a damaged archive in the folder", pak_test::ArchiveDamage(base).setIndexSize(0).bytes(),
       {"patch", inGame("0patch.pak"), "--changed-from", "game", "-C", "new", "."}, 1, "mend the folder first"},
      {"a dry run", base,
       {"patch", inGame("0patch.pak"), "--changed-from", "game", "-C", "new", ".", "--dry-run"}, 0,
       "dry run: nothing written"},
      {"no new data", base, {"patch", inGame("0patch.pak"), "--changed-from", "game"}, 2, "no PATH of new data"},
      {"a folder that is not there", base,
       {"patch", inGame("0patch.pak"), "--changed-from", "nowhere", "-C", "new", "."}, 1, "nowhere: not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    put(inGame("data.pak"), c.archive);
    putNamed("same", "a.txt", "a");
    putNamed("same", "b.txt", "b");
    putNamed("new", "a.txt", "changed");
    const folder_test::Result r = pak(c.arguments);
    EXPECT_EQ(r.code, c.exitCode) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(exists(inGame("0patch.pak")));
    EXPECT_FALSE(exists(inGame("0patch.zip")));
  }
}

// A patch made again over the one it replaces compares with the folder
// without it, so it holds everything that differs from the base; the
// folder then serves the newest contents.
TEST(PatchCommand, ASecondPatchOfTheSameNameReplacesTheFirst) {
  testing_support::ScopedTempDir dir;
  put(inGame("data.pak"), archive({{"a.txt", "a 1.0", {}}, {"b.txt", "b 1.0", {}}}));
  putNamed("v1.1", "a.txt", "a 1.1");
  putNamed("v1.1", "b.txt", "b 1.0");
  putNamed("v1.2", "a.txt", "a 1.1");
  putNamed("v1.2", "b.txt", "b 1.2");

  folder_test::Result r = pak({"patch", inGame("0patch.pak"), "--changed-from", "game", "-C", "v1.1", "."});
  ASSERT_EQ(r.code, 0) << r.err;
  r = pak({"patch", inGame("0patch.pak"), "--changed-from", "game", "-C", "v1.2", "."});
  ASSERT_EQ(r.code, 0) << r.err;
  // a.txt is what the first patch serves today: unchanged, but carried, as
  // the base archive would serve the old a.txt without it.
  EXPECT_NE(r.out.find("carried  a.txt  (unchanged; 0patch.pak, which the patch replaces, serves it"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("changed  b.txt\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 new, 1 changed, 1 carried, 0 unchanged"), std::string::npos) << r.out;
  EXPECT_EQ(pak({"diff", "game", "v1.2"}).out,
            "removed  0patch.pak\nremoved  data.pak\n0 added, 2 removed, 0 changed, 0 renamed in letter case\n");
}

// A patch named like the folder's only archive replaces it: what only that
// archive serves must go into the patch, or the game loses it.
TEST(PatchCommand, APatchThatReplacesAnArchiveKeepsWhatItServed) {
  testing_support::ScopedTempDir dir;
  put(inGame("data.pak"), archive({{"a.txt", "a", {}}, {"b.txt", "b 1.0", {}}, {"c.txt", "c", {}}}));
  putNamed("new", "b.txt", "b 1.1");
  folder_test::Result r = pak({"patch", inGame("data.pak"), "--changed-from", "game", "-C", "new", "."});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.err.find("data.pak has the patch's name, so the patch replaces it; but it serves 2 names that the "
                       "new data lacks"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("(a.txt, c.txt)"), std::string::npos) << r.err;
  EXPECT_EQ(folder_test::contentsOf(inGame("data.pak")).find("b 1.1"), std::string::npos);

  putNamed("new", "a.txt", "a");
  putNamed("new", "c.txt", "c");
  r = pak({"patch", inGame("data.pak"), "--changed-from", "game", "-C", "new", "."});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("carried  a.txt  (unchanged; data.pak, which the patch replaces, serves it"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("changed  b.txt\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("data.pak: 0 new, 1 changed, 2 carried, 0 unchanged"), std::string::npos) << r.out;
  r = pak({"diff", inGame("data.pak"), "new"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
}

}  // namespace
