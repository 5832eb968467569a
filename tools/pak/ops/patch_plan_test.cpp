// Planning a patch: which new files it packs, which it refuses, which
// archive it must sort ahead of, and the name proposed when it does not.
#include "tools/pak/ops/patch_plan.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/host/host.h"

namespace {

using folder_test::archive;
using folder_test::put;
using folder_test::putNamed;
using pak_tool::GameFolder;
using pak_tool::PatchInput;
using pak_tool::PatchPlan;
using Files = std::vector<std::pair<std::string, std::string>>;

std::unique_ptr<GameFolder> openGame(const std::string& leaveOut = "") {
  auto folder = std::make_unique<GameFolder>();
  pak_tool::Message error;
  EXPECT_TRUE(folder->open("game", error, leaveOut)) << error.key;
  return folder;
}

// The new data, written below "new" in the given order.
std::vector<PatchInput> newData(const Files& files) {
  std::vector<PatchInput> inputs;
  for (const auto& [name, bytes] : files) {
    folder_test::putNamed("new", name, bytes);
    inputs.push_back({folder_test::hostPath("new", name), name});
  }
  return inputs;
}

std::string packedText(const PatchPlan& plan) {
  std::string text;
  for (const PatchPlan::Packed& p : plan.packed) {
    if (!text.empty()) text += ", ";
    text += p.input.name;
    text += p.why == PatchPlan::Why::New ? " (new)" : p.why == PatchPlan::Why::Changed ? " (changed)" : " (carried)";
  }
  return text;
}

TEST(PatchPlan, PacksWhatDiffersFromWhatTheFolderServes) {
  struct Case {
    const char* what;
    Files archives;
    Files loose;
    Files newFiles;
    std::string packed;
    size_t unchanged;
    std::vector<std::string> refusals;  // parts of each refusal, in order
    std::optional<std::string> mustPrecede;
  };
  const Files base = {{"base.pak", archive({{"a.txt", "a", {}},
                                            {"script\\product.ini", "old", pak_writer::Compression::Always},
                                            {"x.dat", "x", {}}})}};
  const std::vector<Case> cases = {
      {"nothing changed", base, {}, {{"a.txt", "a"}, {"script\\Product.INI", "old"}, {"x.dat", "x"}}, "", 3, {},
       std::nullopt},
      {"a changed and a new file", base, {}, {{"a.txt", "a"}, {"c.txt", "c"}, {"script\\product.ini", "new"}},
       "c.txt (new), script\\product.ini (changed)", 1, {}, "base.pak"},
      {"a new file alone needs no place", base, {}, {{"d.txt", "d"}}, "d.txt (new)", 0, {}, std::nullopt},
      {"a changed loose file is refused", base, {{"x.dat", "loose"}}, {{"x.dat", "changed"}}, "", 0,
       {"x.dat: changed, but the game folder has it as the loose file", "ship the loose file instead"}, std::nullopt},
      {"an unchanged loose file is fine", base, {{"x.dat", "loose"}}, {{"x.dat", "loose"}}, "", 1, {}, std::nullopt},
      {"an entry that begins with the name hides it today",
       {{"a.pak", archive({{"a.ini.bak", "backup", {}}})}, {"b.pak", archive({{"a.ini", "old", {}}})}}, {},
       {{"a.ini", "old"}}, "a.ini (changed)", 0, {}, "a.pak"},
      {"a new longer name carries the name it begins with",
       base, {}, {{"a.txt", "a"}, {"a.txt.bak", "backup"}}, "a.txt (carried), a.txt.bak (new)", 0, {}, "base.pak"},
      {"a name the new data lacks is refused",
       base, {}, {{"a.txt.bak", "backup"}}, "a.txt.bak (new)", 0,
       {"a.txt: the patch's entry a.txt.bak would be served for it", "put a.txt in the new data"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    for (const auto& [name, bytes] : c.archives) put(pak_host::joinPath("game", name), bytes);
    for (const auto& [name, bytes] : c.loose) putNamed("game", name, bytes);
    const std::vector<PatchInput> inputs = newData(c.newFiles);
    const std::unique_ptr<GameFolder> folder = openGame();

    const PatchPlan plan = pak_tool::planPatch(*folder, "0patch.pak", inputs);
    EXPECT_EQ(packedText(plan), c.packed);
    EXPECT_EQ(plan.unchanged, c.unchanged);
    if (c.refusals.empty()) {
      EXPECT_TRUE(plan.refusalMessages.empty()) << plan.refusalMessages.front().key;
    } else {
      ASSERT_EQ(plan.refusalMessages.size(), 1u);
      const std::string english = pak_tool::render(pak_tool::Language::English, plan.refusalMessages[0]);
      size_t at = 0;
      for (const std::string& part : c.refusals) {
        at = english.find(part, at);
        EXPECT_NE(at, std::string::npos) << part << " in " << english;
      }
      // The same refusal in Japanese holds no English sentence.
      const std::string japanese = pak_tool::render(pak_tool::Language::Japanese, plan.refusalMessages[0]);
      EXPECT_EQ(pak_test::englishWords(japanese, {"game", "dat", "txt", "bak"}), std::vector<std::string>{}) << japanese;
    }
    if (c.mustPrecede) {
      ASSERT_TRUE(plan.mustPrecede.has_value());
      EXPECT_EQ(folder->archives()[*plan.mustPrecede]->fileName(), *c.mustPrecede);
    } else {
      EXPECT_FALSE(plan.mustPrecede.has_value());
    }
  }
}

// The patch takes the name of an archive of the folder and replaces it: the
// new data is compared with what the folder serves today, and a name only
// that archive serves (or another archive serves otherwise) is carried from
// the new data, or refused when the new data lacks it.
TEST(PatchPlan, AReplacedArchiveLosesNothing) {
  struct Case {
    const char* what;
    Files archives;  // beside data.pak
    Files newFiles;
    std::string packed;
    size_t unchanged;
    std::vector<std::string> refusal;  // parts, in order
  };
  const std::vector<Case> cases = {
      {"only a change", {}, {{"b.txt", "b 1.1"}}, "b.txt (changed)", 0,
       {"data.pak has the patch's name", "2 names", "(a.txt, c.txt)", "put them in the new data"}},
      {"the rest carried", {}, {{"a.txt", "a"}, {"b.txt", "b 1.1"}, {"c.txt", "c"}},
       "a.txt (carried), b.txt (changed), c.txt (carried)", 0, {}},
      {"another archive serves a alike and c otherwise",
       {{"z.pak", archive({{"a.txt", "a", {}}, {"c.txt", "old c", {}}})}},
       {{"a.txt", "a"}, {"b.txt", "b 1.1"}},
       "b.txt (changed)", 1, {"1 name", "(c.txt)"}},
      {"nothing changed, all carried", {}, {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}},
       "a.txt (carried), b.txt (carried), c.txt (carried)", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    put(pak_host::joinPath("game", "data.pak"), archive({{"a.txt", "a", {}}, {"b.txt", "b", {}}, {"c.txt", "c", {}}}));
    for (const auto& [name, bytes] : c.archives) put(pak_host::joinPath("game", name), bytes);
    const std::vector<PatchInput> inputs = newData(c.newFiles);
    const std::unique_ptr<GameFolder> without = openGame("data.pak");
    const std::unique_ptr<GameFolder> today = openGame();
    const PatchPlan plan = pak_tool::planPatch(*without, "data.pak", inputs, today.get());
    EXPECT_EQ(packedText(plan), c.packed);
    EXPECT_EQ(plan.unchanged, c.unchanged);
    if (c.refusal.empty()) {
      EXPECT_TRUE(plan.refusalMessages.empty()) << plan.refusalMessages.front().key;
      continue;
    }
    ASSERT_EQ(plan.refusalMessages.size(), 1u);
    const std::string english = pak_tool::render(pak_tool::Language::English, plan.refusalMessages[0]);
    size_t at = 0;
    for (const std::string& part : c.refusal) {
      at = english.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << " in " << english;
    }
  }
}

// The launcher's order, not byte order: case does not count, '_' weighs
// less than letters, and the hyphen and apostrophe count only when the rest
// of the names is equal (then the name that has one sorts later).
TEST(PatchPlan, ThePatchMustSortAheadInTheLaunchersOrder) {
  struct Case {
    const char* patch;
    const char* archive;
    bool ahead;
  };
  const std::vector<Case> cases = {
      {"0patch.pak", "base.pak", true},  {"patch.pak", "base.pak", false}, {"Patch.pak", "patch.pak", false},
      {"aa.pak", "a-b.pak", true},       {"a-b.pak", "aa.pak", false},     {"a_.pak", "aa.pak", true},
      {"Z.pak", "a.pak", false},         {"z.pak", "z'.pak", true},        {"z'.pak", "z.pak", false},
      {"b-.pak", "b.pak", false},        {"!.pak", "0.pak", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.patch) + " and " + c.archive);
    testing_support::ScopedTempDir dir;
    put(pak_host::joinPath("game", c.archive), archive({{"x", "x", {}}}));
    EXPECT_EQ(pak_tool::sortsAhead(*openGame(), c.patch, 0), c.ahead);
  }
}

TEST(PatchPlan, ProposesANameThatSortsAhead) {
  struct Case {
    std::vector<std::string> archives;
    std::string mustPrecede;
    std::string patch;
    std::optional<std::string> proposed;
  };
  const std::vector<Case> cases = {
      {{"data.pak"}, "data.pak", "patch.pak", "0patch.pak"},
      {{"0patch.pak", "data.pak"}, "0patch.pak", "patch2.pak", "00patch2.pak"},
      // 0patch.pak would do, but another archive has that name.
      {{"0patch.pak", "data.pak"}, "data.pak", "patch.pak", "00patch.pak"},
      {{"000000000a.pak"}, "000000000a.pak", "update", "!update.pak"},
      {{"!!!.pak"}, "!!!.pak", "fix.pak", "!!!!fix.pak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch + " ahead of " + c.mustPrecede);
    testing_support::ScopedTempDir dir;
    for (const std::string& name : c.archives) put(pak_host::joinPath("game", name), archive({{"x", "x", {}}}));
    const std::unique_ptr<GameFolder> folder = openGame();
    const size_t target = folder->archiveNumber(c.mustPrecede);
    ASSERT_LT(target, folder->archives().size());
    EXPECT_EQ(pak_tool::proposeName(*folder, c.patch, target), c.proposed);
  }
}

}  // namespace
