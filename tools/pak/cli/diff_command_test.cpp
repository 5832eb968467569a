// pak diff between archives and folders: what is added, removed, changed
// and renamed in letter case, and its exit codes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/host/host.h"

namespace {

using folder_test::archive;
using folder_test::pak;
using folder_test::put;
using folder_test::putNamed;
using pak_writer::Compression;

std::vector<std::string> namesOf(const nlohmann::json& list) {
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item["name"]);
  return names;
}

TEST(DiffCommand, NamesWhatIsAddedRemovedChangedAndRenamed) {
  testing_support::ScopedTempDir dir;
  const std::string movie = pak_test::noise(300000, 3);
  std::string otherMovie = movie;
  otherMovie[250000] ^= 1;  // beyond the first pieces read
  put("old.pak", archive({{"Data\\A.txt", "a", {}},
                          {"gone.txt", "gone", {}},
                          {"movie.dat", movie, Compression::Always},
                          {"same.txt", "same", Compression::Always}}));
  put("new.pak", archive({{"data\\a.txt", "a", {}},
                          {"movie.dat", otherMovie, Compression::Never},
                          {"new.txt", "new", {}},
                          {"same.txt", "same", Compression::Never}}));

  const folder_test::Result r = pak({"diff", "old.pak", "new.pak", "--json"});
  EXPECT_EQ(r.code, 1) << r.err;
  const nlohmann::json d = nlohmann::json::parse(r.out);
  EXPECT_EQ(namesOf(d["added"]), std::vector<std::string>{"new.txt"});
  EXPECT_EQ(namesOf(d["removed"]), std::vector<std::string>{"gone.txt"});
  EXPECT_EQ(namesOf(d["changed"]), std::vector<std::string>{"movie.dat"});
  ASSERT_EQ(d["caseRenamed"].size(), 1u);
  EXPECT_EQ(d["caseRenamed"][0]["from"]["name"], "Data\\A.txt");
  EXPECT_EQ(d["caseRenamed"][0]["to"]["name"], "data\\a.txt");
  EXPECT_FALSE(d["equal"].get<bool>());

  const folder_test::Result text = pak({"diff", "old.pak", "new.pak"});
  EXPECT_EQ(text.out,
            "added    new.txt\n"
            "removed  gone.txt\n"
            "case     Data\\A.txt -> data\\a.txt\n"
            "changed  movie.dat\n"
            "1 added, 1 removed, 1 changed, 1 renamed in letter case\n");
}

// A folder serves what the launcher serves there: a patch archive that
// sorts first and a loose file override the base archive, so the folder
// equals a data folder that holds the new contents.
TEST(DiffCommand, AFolderServesWhatTheLauncherServes) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "base.pak"),
      archive({{"a.txt", "old a", {}}, {"b.txt", "old b", {}}, {"c.txt", "c", Compression::Always}}));
  put(pak_host::joinPath("game", "0patch.pak"), archive({{"a.txt", "new a", {}}}));
  putNamed("game", "b.txt", "new b");
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "c"}}) {
    putNamed("data", name, bytes);
  }
  // The archives themselves are loose files of the folder.
  put(pak_host::joinPath("data", "base.pak"), folder_test::contentsOf(pak_host::joinPath("game", "base.pak")));
  put(pak_host::joinPath("data", "0patch.pak"), folder_test::contentsOf(pak_host::joinPath("game", "0patch.pak")));

  folder_test::Result r = pak({"diff", "game", "data"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "no differences: game and data serve the same names with the same contents\n");
  r = pak({"-q", "diff", "game", "data"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");

  putNamed("data", "c.txt", "C");
  r = pak({"diff", "game", "data"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "changed  c.txt\n0 added, 0 removed, 1 changed, 0 renamed in letter case\n");
}

// A name one side serves is asked of the other too: what the player gets
// is compared, not the names. An entry bb serves b by prefix, and a file
// system that ignores case serves the loose file of one Greek spelling for
// the other (the launcher's lookup folds only Latin letters).
TEST(DiffCommand, ComparesWhatThePlayerGetsNotTheNames) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("prefix", "data.pak"), archive({{"bb", "same", {}}}));
  putNamed("loose-b", "b", "same");
  putNamed("loose-b-other", "b", "other");
  putNamed("upper", "\x83\xB6\x83\xBF.txt", "greek");  // capital omega, small alpha
  putNamed("lower", "\x83\xD6\x83\xBF.txt", "greek");  // small omega, small alpha
  struct Case {
    const char* a;
    const char* b;
    int exitCode;
    std::string out;
  };
  const std::vector<Case> cases = {
      // b is served by both; bb (and the archive, a loose file itself) only
      // by the archive's folder.
      {"prefix", "loose-b", 1,
       "removed  bb\nremoved  data.pak\n0 added, 2 removed, 0 changed, 0 renamed in letter case\n"},
      {"loose-b", "prefix", 1,
       "added    bb\nadded    data.pak\n2 added, 0 removed, 0 changed, 0 renamed in letter case\n"},
      {"prefix", "loose-b-other", 1,
       "removed  bb\nremoved  data.pak\nchanged  b\n0 added, 2 removed, 1 changed, 0 renamed in letter case\n"},
      {"upper", "lower", 0, "no differences: upper and lower serve the same names with the same contents\n"},
      {"lower", "upper", 0, "no differences: lower and upper serve the same names with the same contents\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    const folder_test::Result r = pak({"diff", c.a, c.b});
    EXPECT_EQ(r.code, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // An archive serves by prefix as well.
  const folder_test::Result r = pak({"diff", pak_host::joinPath("prefix", "data.pak"), "loose-b"});
  EXPECT_EQ(r.out, "removed  bb\n0 added, 1 removed, 0 changed, 0 renamed in letter case\n");
}

// --data-only: a shipped game folder against the data it was packed
// from and patched with. Its archives and its programs are no data; a
// loose data file, below a folder or at the top, still is.
TEST(DiffCommand, DataOnlyLeavesOutTheFoldersArchivesAndPrograms) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "data.pak"), archive({{"script\\a.ini", "old", {}}, {"b.txt", "b", {}}}));
  put(pak_host::joinPath("game", "0patch.pak"), archive({{"script\\a.ini", "new", {}}}));
  put(pak_host::joinPath("game", "launcher.exe"), "MZ launcher");
  put(pak_host::joinPath("game", "System.DLL"), "MZ engine");
  putNamed("data", "script\\a.ini", "new");
  putNamed("data", "b.txt", "b");

  folder_test::Result r = pak({"diff", "game", "data"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "removed  0patch.pak\nremoved  data.pak\nremoved  launcher.exe\nremoved  System.DLL\n"
            "0 added, 4 removed, 0 changed, 0 renamed in letter case\n");
  r = pak({"diff", "game", "data", "--data-only"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "no differences: game and data serve the same names with the same contents\n");

  putNamed("game", "readme.txt", "a loose file is data");
  r = pak({"diff", "--data-only", "game", "data"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "removed  readme.txt\n0 added, 1 removed, 0 changed, 0 renamed in letter case\n");
}

TEST(DiffCommand, TroubleExitsWithTwo) {
  testing_support::ScopedTempDir dir;
  put("good.pak", archive({{"x", "x", {}}}));
  put("no-index.pak", pak_test::ArchiveDamage(archive({{"x", "x", {}}})).setIndexSize(0).bytes());
  put("bad-data.pak", pak_test::ArchiveDamage(archive({{"x", "x", Compression::Always}}))
                          .replaceStoredData(0, "not zlib")
                          .bytes());
  struct Case {
    const char* what;
    std::string a, b;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a side that is not there", "good.pak", "missing.pak", "missing.pak: no such file or folder"},
      {"a damaged index", "no-index.pak", "good.pak", "no-index.pak: the index size is 0"},
      {"a content that does not inflate", "good.pak", "bad-data.pak", "a compressed entry: the data does not inflate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const folder_test::Result r = pak({"diff", c.a, c.b});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(pak({"diff", "good.pak"}).code, 2);
}

}  // namespace
