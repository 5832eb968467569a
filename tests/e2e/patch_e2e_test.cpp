// A patch made by the pak tool, end to end under Wine: a game folder with a
// base archive that the tool packed, a patch that the tool made from new
// data, and the real launcher deciding its product gate on the
// script\product.ini that the patch serves. The tool (pak.exe of this
// build) and the launcher run as processes, as a game maker and a player
// run them.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/game_setup.h"
#include "tests/support/temp_dir.h"

namespace {

using e2e::exists;
using e2e::hostPath;
using e2e::ToolRun;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

constexpr uint32_t kRunTimeoutMs = 60000;
const std::string kProductId = OC_E2E_PRODUCT_ID;

std::string productIni(const std::string& name) { return "[製品情報]\r\nname=" + name + "\r\n"; }

class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    game_ = dir_->path() + "\\game";
    ASSERT_TRUE(CreateDirectoryA(game_.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(hostPath(OC_E2E_LAUNCHER).c_str(), (game_ + "\\launcher.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(hostPath(OC_E2E_ENGINE).c_str(), (game_ + "\\system.dll").c_str(), FALSE));
    // No game.ini: the default settings.
    e2e::removeGameIni();
  }

  // Runs `pak ARGUMENTS` in the scratch folder.
  ToolRun pak(const std::string& arguments) {
    return e2e::runPak(hostPath(OC_E2E_PAK), dir_->path(), arguments, kRunTimeoutMs);
  }

  // Starts the launcher in the game folder and says whether the engine ran.
  bool engineRuns() {
    return e2e::engineRunsUnder(game_ + "\\launcher.exe", game_, dir_->path() + "\\launcher_stderr.txt",
                                kRunTimeoutMs);
  }

  std::unique_ptr<ScopedTempDir> dir_;
  std::string game_;
};

// The base archive names one identifier, the new data the other; the patch
// holds only the changed product file, and the gate follows it both ways.
TEST_F(PatchTest, TheLauncherServesThePatchedProductFile) {
  struct Case {
    const char* what;
    std::string base;
    std::string patched;
  };
  const std::vector<Case> cases = {
      {"the patch makes the gate pass", "SOMEONE-ELSE", kProductId},
      {"the patch makes the gate fail", kProductId, "SOMEONE-ELSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.reset();
    SetUp();
    writeFile("base\\script\\product.ini", productIni(c.base));
    writeFile("base\\readme.txt", "the same in both versions");
    writeFile("new\\script\\product.ini", productIni(c.patched));
    writeFile("new\\readme.txt", "the same in both versions");

    ToolRun run = pak("create game\\data.pak -C base .");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(engineRuns(), c.base == kProductId);

    run = pak("patch game\\0patch.pak --changed-from game -C new .");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("changed  script\\product.ini"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("0 new, 1 changed, 0 carried, 1 unchanged; sorts ahead of data.pak"), std::string::npos)
        << run.output;

    // The folder holds launcher.exe, so check also decides the product
    // gate, and fails it as the launcher does.
    run = pak("check game");
    EXPECT_EQ(run.exitCode, c.patched == kProductId ? 0u : 1u) << run.output;
    EXPECT_NE(run.output.find("0patch.pak  script\\product.ini"), std::string::npos) << run.output;
    EXPECT_EQ(engineRuns(), c.patched == kProductId);
  }
}

TEST_F(PatchTest, APatchNamedToSortLateIsRefused) {
  writeFile("base\\script\\product.ini", productIni("SOMEONE-ELSE"));
  writeFile("new\\script\\product.ini", productIni(kProductId));
  ASSERT_EQ(pak("create game\\data.pak -C base .").exitCode, 0u);

  const ToolRun run = pak("patch game\\patch.pak --changed-from game -C new .");
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_NE(run.output.find("patch.pak would sort after data.pak, which holds script\\product.ini: name it "
                            "0patch.pak, for example"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(exists(game_ + "\\patch.pak"));
  EXPECT_FALSE(engineRuns());
}

}  // namespace
