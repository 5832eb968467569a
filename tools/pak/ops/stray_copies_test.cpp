// pak check on a folder where one archive makes a later one useless.
#include "tools/pak/ops/stray_copies.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/host/host.h"

namespace {

using folder_test::archive;
using folder_test::pak;
using folder_test::putNamed;
using pak_test::contains;

// Names as stored (code page 932); the host's form on disk and in messages.
std::string shown(const std::string& stored) { return pak_host::forTerminal(stored); }
// copyNameMarkKey takes a host name and turns it back into stored bytes itself, so the table's
// names have to go through here first. EXPECT is used because ASSERT cannot return from a function
// that gives back a value.
std::string onHost(const std::string& stored) {
  std::string host;
  pak_tool::Message why;
  EXPECT_TRUE(pak_host::hostFromStored(stored, host, why)) << why.key;
  return host;
}

TEST(StrayCopies, NameMarksOfCopiesAndBackups) {
  // The last names come close to a mark without having one: "data ().pak" has no digit between its
  // brackets, and "bold.pak" has "old" without the "_" or "." before it. "data - コピー (2).pak" fits
  // two marks and gets Explorer's, which is tested before the copy number.
  const std::pair<const char*, const char*> cases[] = {
      {"data - コピー.pak", "Explorer's name for a copy"},
      {"data - コピー (2).pak", "Explorer's name for a copy"},
      {"コピー ～ data.pak", "Explorer's name for a copy"},
      {"data - Copy.pak", "Explorer's name for a copy"},
      {"Copy of data.pak", "Explorer's name for a copy"},
      {"data (2).pak", "the name Windows gives a second copy"},
      {"data.pak_old", "a backup's name"},
      {"DATA.PAK.BAK", "a backup's name"},
      {"data_backup.pak", "a backup's name"},
      {"data_old.pak", "a backup's name"},
      {"data.pak", ""},
      {"0patch.pak", ""},
      {"data2.pak", ""},
      {"data ().pak", ""},
      {"bold.pak", ""},
  };
  for (const auto& [name, mark] : cases) {
    const std::string key = pak_tool::copyNameMarkKey(onHost(name));
    // An empty key has no text to render, so it is compared as an empty string.
    EXPECT_EQ(key.empty() ? "" : pak_tool::render(pak_tool::Language::English, key), mark) << name;
  }
}

struct StrayCase {
  const char* what;
  // Listed in the order of writing, which is not the order of serving: data.pak often comes first
  // here although the copy's name sorts ahead of it.
  std::vector<std::pair<std::string, std::string>> archives;  // stored file name, bytes
  std::vector<std::string> problems;                           // each a part of one problem
};

TEST(StrayCopies, AnArchiveWhoseEveryEntryAnEarlierOneHides) {
  // Two entries, one of which the patch below shares. So data ahead of patch hides all of it,
  // while patch ahead of data hides only half.
  const std::string data = archive({{"a.txt", "a", {}}, {"script\\product.ini", "p", {}}});
  const std::string patch = archive({{"script\\product.ini", "p2", {}}});
  // In the last row the order is 0patch, copy (2), copy, data. Copy (2) still serves its own
  // a.txt, so it is not hidden, which leaves two problems and not three. For data.pak both copies
  // hold all the names and both look like copies; copy (2) is named because it serves one entry,
  // the other none.
  const std::vector<StrayCase> cases = {
      {"Explorer's copy sorts first",
       {{"data.pak", data}, {"data - コピー.pak", data}},
       {"data - コピー.pak hides every entry of data.pak (2 entries): the launcher never reads data.pak; "
        "the likely cause: data - コピー.pak has Explorer's name for a copy, a stray copy: move it out of the game "
        "folder"}},
      {"a copy with other contents hides all the same",
       {{"data.pak", data}, {"data - コピー.pak", archive({{"a.txt", "old", {}}, {"script\\product.ini", "o", {}}})}},
       {"data - コピー.pak hides every entry of data.pak (2 entries)"}},
      {"the later archive's name is the copy's",
       {{"data.pak", data}, {"data_old.pak", data}},
       {"data.pak hides every entry of data_old.pak (2 entries): the launcher never reads data_old.pak; "
        "the likely cause: data_old.pak has a backup's name"}},
      {"neither name looks like a copy",
       {{"a.pak", data}, {"b.pak", patch}},
       {"a.pak hides every entry of b.pak (1 entry): the launcher never reads b.pak; if one of them is a stray "
        "copy, move it out of the game folder"}},
      {"a patch hides some entries only", {{"0patch.pak", patch}, {"data.pak", data}}, {}},
      {"two archives hide one together, neither alone",
       {{"a.pak", archive({{"a.txt", "1", {}}})},
        {"b.pak", archive({{"script\\product.ini", "2", {}}})},
        {"c.pak", data}},
       {}},
      {"an empty archive is not hidden", {{"a.pak", data}, {"b.pak", archive({})}}, {}},
      {"a patch ahead of a copy: the copy still hides the rest",
       {{"data.pak", data}, {"data - コピー.pak", data}, {"0patch.pak", patch}},
       {"data - コピー.pak and 0patch.pak hide every entry of data.pak (2 entries), and data - コピー.pak holds "
        "them all: the launcher never reads data.pak; the likely cause: data - コピー.pak has Explorer's name for "
        "a copy"}},
      {"a copy and its copy behind a patch: each hides the one after it",
       {{"data.pak", data}, {"data - コピー.pak", data}, {"data - コピー (2).pak", data}, {"0patch.pak", patch}},
       {"data - コピー (2).pak and 0patch.pak hide every entry of data - コピー.pak (2 entries)",
        "data - コピー (2).pak and 0patch.pak hide every entry of data.pak (2 entries)"}},
  };
  for (const StrayCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    for (const auto& [name, bytes] : c.archives) putNamed("game", name, bytes);
    // The text report: its names are in the terminal's encoding, as shown().
    const folder_test::Result r = pak({"check", "game"});
    std::vector<std::string> strays;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      // The verb is plural when a patch shares in the hiding, and neither wording contains the
      // other, so both are searched for.
      if (contains(line, "hide every entry") || contains(line, "hides every entry")) strays.push_back(line);
    }
    // Has to stop here on a difference, since the loop below uses the index of one list for the
    // other.
    ASSERT_EQ(strays.size(), c.problems.size()) << r.out;
    for (size_t i = 0; i < strays.size(); ++i) {
      // The two spaces are the report's indent, so the expected text must start the problem and
      // not merely occur within it.
      EXPECT_TRUE(contains(strays[i], "  " + shown(c.problems[i]))) << strays[i];
    }
    if (!c.problems.empty()) {
      EXPECT_EQ(r.code, 1);
    }
  }
}

}  // namespace
