// pak check on small game folders: which names are served from where, and
// which entries are not, and why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/host/host.h"

namespace {

using folder_test::archive;
using folder_test::pak;
using folder_test::put;
using folder_test::putNamed;
using Files = std::vector<std::pair<std::string, std::string>>;

// One folder to build and what the report must say of it. `unserved` is the full list in report
// order, while `served` names just the lines to compare. exitCode also decides whether problems
// are expected.
struct CheckCase {
  const char* what;
  Files archives;  // file name, bytes
  Files loose;     // stored name, bytes
  std::vector<std::string> folders;
  int exitCode;
  std::vector<std::string> unserved;           // "archive entry reason"
  std::map<std::string, std::string> served;  // name: "archive entry-name" or "loose-file"
};

// Needs a numbered entry, as get<int> throws on null. Numbers count from 0: "base.pak 1
// earlier-archive" is the second entry of base.pak.
std::string unservedText(const nlohmann::json& u) {
  return u["archive"].get<std::string>() + " " + std::to_string(u["entry"].get<int>()) + " " +
         u["reason"].get<std::string>();
}

// The entry's own name is included because it can differ from the name asked for: a.ini may be
// served as "a.pak a.ini.bak".
std::string servedText(const nlohmann::json& n) {
  if (n["from"] == "archive") return n["archive"].get<std::string>() + " " + n["entryName"].get<std::string>();
  return n["from"].get<std::string>();
}

TEST(CheckCommand, ShowsWhatIsServedAndWhatIsNot) {
  // As 0.pak this is tried before z.pak, so the lookup stops there and the sound entry x.txt in
  // z.pak is reported as lookup-fails.
  std::string noIndex = archive({{"z.txt", "z", {}}});
  noIndex = pak_test::ArchiveDamage(noIndex).setIndexSize(0).bytes();
  // Exit code 0 with something unserved occurs in the two cases where a name is overridden by the
  // same name, from an earlier archive or a loose file. The other cases with an unserved entry
  // expect 1.
  const std::vector<CheckCase> cases = {
      {"a patch overrides its base",
       {{"0patch.pak", archive({{"script\\product.ini", "new", {}}})},
        {"base.pak", archive({{"data\\a.txt", "a", {}}, {"script\\product.ini", "old", {}}})}},
       {}, {}, 0,
       {"base.pak 1 earlier-archive"},
       {{"script\\product.ini", "0patch.pak script\\product.ini"}, {"data\\a.txt", "base.pak data\\a.txt"}}},
      {"a longer name in an earlier archive hides a name",
       {{"a.pak", archive({{"a.ini.bak", "old", {}}})}, {"b.pak", archive({{"a.ini", "new", {}}})}},
       {}, {}, 1,
       {"b.pak 0 longer-name"},
       {{"a.ini", "a.pak a.ini.bak"}, {"a.ini.bak", "a.pak a.ini.bak"}}},
      {"a loose file overrides an entry, without regard to case",
       {{"base.pak", archive({{"script\\product.ini", "old", {}}})}},
       {{"Script\\Product.ini", "loose"}}, {}, 0,
       {"base.pak 0 loose-file"},
       {{"Script\\Product.ini", "loose-file"}, {"base.pak", "loose-file"}}},
      {"the same name twice in one archive",
       {{"dup.pak", archive({{"x.txt", "1", {}}, {"X.TXT", "2", {}}})}},
       {}, {}, 1,
       {"dup.pak 1 earlier-entry"},
       {{"x.txt", "dup.pak x.txt"}}},
      {"a folder with an entry's name",
       {{"data.pak", archive({{"movie.dat", "m", {}}})}},
       {}, {"movie.dat"}, 1,
       {"data.pak 0 loose-folder"},
       {}},
      {"an archive the launcher stops at",
       {{"0.pak", noIndex}, {"z.pak", archive({{"x.txt", "x", {}}})}},
       {}, {}, 1,
       {"z.pak 0 lookup-fails"},
       {}},
      {"a sound folder",
       {{"data.pak", archive({{"a.txt", "a", {}}, {"b.txt", "b", {}}})}},
       {}, {}, 0,
       {},
       {{"a.txt", "data.pak a.txt"}, {"b.txt", "data.pak b.txt"}}},
      // The lookup reads "\\" in the name asked for as "\": asked for x\\y.txt
      // it looks for x\y.txt, which a.pak does not hold.
      {"a doubled backslash is asked for as one",
       {{"a.pak", archive({{"x\\\\y.txt", "a", {}}})}, {"b.pak", archive({{"x\\y.txt", "b", {}}})}},
       {}, {}, 1,
       {"a.pak 0 other-request"},
       {{"x\\\\y.txt", "b.pak x\\y.txt"}, {"x\\y.txt", "b.pak x\\y.txt"}}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so files of one case cannot change what the next one finds.
    testing_support::ScopedTempDir dir;
    for (const auto& [name, bytes] : c.archives) put(pak_host::joinPath("game", name), bytes);
    for (const auto& [name, bytes] : c.loose) putNamed("game", name, bytes);
    pak_tool::Message error;
    for (const std::string& name : c.folders) {
      // A failed ASSERT returns from the whole test, so the remaining cases do not run; the EXPECT
      // checks below let the loop go on.
      ASSERT_TRUE(pak_host::makeDirectories(folder_test::hostPath("game", name), error)) << pak_tool::render(pak_tool::Language::English, error);
    }

    const folder_test::Result r = pak({"check", "game", "--json"});
    EXPECT_EQ(r.code, c.exitCode) << r.out << r.err;
    // Parses all of r.out, so a stray line of text printed beside the document would make this
    // throw.
    const nlohmann::json report = nlohmann::json::parse(r.out);
    std::vector<std::string> unserved;
    for (const auto& u : report["unserved"]) unserved.push_back(unservedText(u));
    // Compares vectors, so an extra entry or a different order fails as well as a missing one.
    EXPECT_EQ(unserved, c.unserved);
    std::map<std::string, std::string> served;
    for (const auto& n : report["names"]) {
      // Keeps just the names the case lists. The archive files are themselves served as loose
      // files, so base.pak appears among the names, and a case need not spell that out. A listed
      // name missing from the report still fails, because the map then lacks it.
      if (c.served.count(n["name"].get<std::string>()) > 0) served[n["name"]] = servedText(n);
    }
    EXPECT_EQ(served, c.served);
    // Ties the two together: problems are listed exactly when the exit code is not 0.
    EXPECT_EQ(report["problems"].empty(), c.exitCode == 0) << report["problems"].dump();
  }
}

// 0patch.pak is tried first. Its script\product.ini overrides the one in base.pak, which is no
// fault, and its x.txt.bak hides x.txt, which is the one problem and the reason for exit code 1.
// The 6 names served are the four different entry names plus the two archive files, which count as
// the 2 loose files.
TEST(CheckCommand, TextNamesTheOrderTheSourcesAndTheReasons) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "base.pak"),
      archive({{"a.ini", "a", {}}, {"script\\product.ini", "old", {}}, {"x.txt", "x", {}}}));
  put(pak_host::joinPath("game", "0patch.pak"), archive({{"script\\product.ini", "new", {}}, {"x.txt.bak", "", {}}}));
  const folder_test::Result r = pak({"check", "game"});
  EXPECT_EQ(r.code, 1);
  // The archive column is as wide as the longest file name plus two spaces: base.pak has 8
  // characters and gets 4 spaces, 0patch.pak has 10 and gets 2.
  for (const char* line : {
           "  1. 0patch.pak  (version 2, 2 entries)\n",
           "  2. base.pak  (version 2, 3 entries)\n",
           "  base.pak    a.ini\n",
           "  0patch.pak  script\\product.ini\n",
           "  0patch.pak  x.txt  (entry x.txt.bak)\n",
           "  base.pak entry 1 \"script\\product.ini\": 0patch.pak entry 0 \"script\\product.ini\" is served "
           "instead (an earlier archive)\n",
           "  base.pak entry 2 \"x.txt\": 0patch.pak entry 1 \"x.txt.bak\" is served instead (its name begins "
           "with this one's)\n",
           "2 archives, 2 loose files, 6 names served, 2 entries not served under their names, 1 problem\n",
       }) {
    // Each line is searched for on its own, so their order is not checked. The newline at the end
    // of each keeps a line with more text after it from matching.
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
  }
}

TEST(CheckCommand, AFolderThatIsNotThereFails) {
  testing_support::ScopedTempDir dir;
  const folder_test::Result r = pak({"check", "missing"});
  // The code is the same as for a folder with faults; what tells the two apart is the message on
  // r.err.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("pak: missing: not a folder"), std::string::npos) << r.err;
}

#ifndef _WIN32
// "*.pak" files that the launcher cannot use as archives: a FIFO (which a
// plain open would wait on for ever) and a file whose name has no code
// page 932 form. Both are faults; the names come from the other archives.
TEST(CheckCommand, FilesNamedPakThatAreNoUsableArchive) {
  testing_support::ScopedTempDir dir;
  put("game/data.pak", archive({{"x.txt", "data", {}}}));
  // The four bytes are U+1F600 in UTF-8, the character the note must name. The leading 0 puts this
  // file ahead of data.pak, so if it were used as an archive, x.txt would be served from here and
  // the check on x.txt below would fail.
  put("game/0\xF0\x9F\x98\x80.pak", archive({{"x.txt", "emoji", {}}}));
  ASSERT_EQ(mkfifo("game/0fifo.pak", 0600), 0);
  const folder_test::Result r = pak({"check", "game", "--json"});
  EXPECT_EQ(r.code, 1);
  const nlohmann::json report = nlohmann::json::parse(r.out);
  // Has to be an ASSERT: the next line reads element 0, and indexing a const json array past its
  // end is undefined.
  ASSERT_EQ(report["archives"].size(), 1u);
  EXPECT_EQ(report["archives"][0]["name"], "data.pak");
  std::map<std::string, std::string> served;
  for (const auto& n : report["names"]) served[n["name"]] = servedText(n);
  EXPECT_EQ(served["x.txt"], "data.pak x.txt");
  const std::string problems = report["problems"].dump();
  EXPECT_NE(problems.find("0fifo.pak: not a regular file"), std::string::npos) << problems;
  // A name without a code page 932 form: the launcher's listing does not
  // give it at all (as on Windows), and the note says why.
  const std::string notes = report["notes"].dump();
  EXPECT_NE(notes.find("U+1F600 GRINNING FACE"), std::string::npos) << notes;
}

// Only a file system that tells case apart holds both; the launcher's order
// between them is not defined.
TEST(CheckCommand, ArchivesWhoseNamesDifferInCaseAloneAreAFault) {
  testing_support::ScopedTempDir dir;
  // The two archives hold different names, x and y, so neither hides an entry of the other and the
  // fault can come from the file names alone.
  put("game/a.pak", archive({{"x", "1", {}}}));
  put("game/A.pak", archive({{"y", "2", {}}}));
  const folder_test::Result r = pak({"check", "game", "--json"});
  EXPECT_EQ(r.code, 1);
  // Searches the raw output rather than the parsed report, which works because JSON does not
  // escape the apostrophe.
  EXPECT_NE(r.out.find("the launcher's order between them is not defined"), std::string::npos) << r.out;
}
#endif

}  // namespace
