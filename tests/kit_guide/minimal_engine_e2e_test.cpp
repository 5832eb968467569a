// The kit's minimal engine (sdk/examples/minimal_engine), built with each of
// the guide's command lines (engine_lines.py), started by the real launcher
// under Wine: its window has the class Name of game.ini and the title the
// launcher hands it, so a second start finds it and ends; closing it ends
// the game with exit code 0. And a program of the MSVC ABI linked through
// ocdata.lib with /SAFESEH reads the game's data through ocdata.dll.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file/pak_writer.h"
#include "tests/e2e/dialog_helper.h"
#include "tests/e2e/game_setup.h"
#include "tests/e2e/launcher_process.h"
#include "tests/support/temp_dir.h"

namespace {

using e2e::exists;
using e2e::hostPath;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

constexpr uint32_t kTimeoutMs = 15000;

// game.ini's settings for these runs, code page 932.
const char kWindowClass[] = "MinimalEngineWindow";
const char kTitle[] = "最小のエンジン";

// A game folder with the launcher `launcher`, the guide's engine `engine`
// (a folder of engine_lines.py's output), data for the product
// `productId`, and game.ini's window class and title in the Windows folder.
class EngineFolder {
 public:
  void set(const std::string& launcher, const std::string& engine, const std::string& productId) {
    engine_ = std::string(OC_GUIDE_ENGINES) + "/" + engine;
    ASSERT_TRUE(exists(hostPath(engine_ + "/system.dll"))) << engine_ << ": not built (engine_lines.py)";
    ASSERT_TRUE(exists(hostPath(launcher))) << launcher << ": not made (engine_lines.py)";
    dir_ = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(CopyFileA(hostPath(launcher).c_str(), (dir_->path() + "\\launcher.exe").c_str(), FALSE));
    for (const char* file : {"system.dll", "ocdata.dll"}) {
      const std::string from = hostPath(engine_ + "/" + file);
      if (exists(from)) {
        ASSERT_TRUE(CopyFileA(from.c_str(), (dir_->path() + "\\" + file).c_str(), FALSE)) << from;
      }
    }
    const std::string product = "[製品情報]\r\nname=" + productId + "\r\n";
    writeFile("data.pak", pak_writer::build({{"script\\product.ini", product, pak_writer::Compression::Always}}));
    wroteGameIni_ = true;
    e2e::writeGameIni(std::string("[設定]\r\nName=") + kWindowClass + "\r\ntitle=" + kTitle + "\r\n");
  }

  ~EngineFolder() {
    if (wroteGameIni_) e2e::removeGameIni();
  }

  std::string engine_;
  std::unique_ptr<ScopedTempDir> dir_;
  bool wroteGameIni_ = false;
};

class MinimalEngineTest : public ::testing::TestWithParam<const char*>, protected EngineFolder {
 protected:
  void SetUp() override { set(OC_E2E_LAUNCHER, GetParam(), OC_E2E_PRODUCT_ID); }
};

// The game window of game.ini's class and title that `game` shows, or
// null when it ends first or none comes up in time.
HWND windowOf(e2e::LauncherProcess& game) {
  const std::wstring className = e2e::wideFrom932(kWindowClass);
  const std::wstring title = e2e::wideFrom932(kTitle);
  HWND window = nullptr;
  e2e::waitUntil(
      [&] {
        window = e2e::visibleWindowOf(className, title, game.id());
        return window != nullptr || !game.running();
      },
      kTimeoutMs);
  return window;
}

TEST_P(MinimalEngineTest, RunsUnderTheLauncherAndASecondStartFindsIt) {
  const std::wstring className = e2e::wideFrom932(kWindowClass);
  const std::wstring title = e2e::wideFrom932(kTitle);
  e2e::LauncherProcess first(dir_->path() + "\\launcher.exe", dir_->path(), dir_->path() + "\\first.txt");
  ASSERT_TRUE(first.started()) << GetLastError();
  HWND window = windowOf(first);
  ASSERT_TRUE(window != nullptr) << "no window of class " << kWindowClass << " with the game.ini title";
  EXPECT_TRUE(e2e::messageBoxesOf(first.id()).empty());

  // A second start: it finds the running game's window by that class and
  // title, brings it forward and ends, without an engine of its own.
  e2e::LauncherProcess second(dir_->path() + "\\launcher.exe", dir_->path(), dir_->path() + "\\second.txt");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.waitForExit(kTimeoutMs), std::optional<uint32_t>(0u));
  EXPECT_TRUE(first.running());
  EXPECT_EQ(e2e::visibleWindowOf(className, title, first.id()), window);

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.waitForExit(kTimeoutMs), std::optional<uint32_t>(0u));
}

// The guide's lines: mingw-w64 as C and as C++, CMake with the kit's
// toolchain file, and the .def through an MSVC-compatible linker.
INSTANTIATE_TEST_SUITE_P(GuideLines, MinimalEngineTest, ::testing::Values("c", "cxx", "cmake", "msvc"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The build's launcher made a maker's own by pak brand (engine_lines.py)
// runs the guide's engine for its new product's data, and only for it.
class BrandedLauncherTest : public ::testing::TestWithParam<const char*>, protected EngineFolder {
 protected:
  void SetUp() override { set(std::string(OC_GUIDE_BRANDED) + "/launcher.exe", "c", GetParam()); }
};

TEST_P(BrandedLauncherTest, RunsTheEngineForItsOwnProductOnly) {
  const bool own = std::string(GetParam()) == "MYGAME9";
  e2e::LauncherProcess game(dir_->path() + "\\launcher.exe", dir_->path(), dir_->path() + "\\out.txt");
  ASSERT_TRUE(game.started()) << GetLastError();
  HWND window = windowOf(game);
  if (own) {
    ASSERT_TRUE(window != nullptr) << "the branded launcher did not start the engine for MYGAME9's data";
    PostMessageW(window, WM_CLOSE, 0, 0);
  } else {
    EXPECT_TRUE(window == nullptr) << "the branded launcher started the engine for " << GetParam() << "'s data";
  }
  EXPECT_EQ(game.waitForExit(kTimeoutMs), std::optional<uint32_t>(0u));
  EXPECT_TRUE(e2e::messageBoxesOf(game.id()).empty());
}

INSTANTIATE_TEST_SUITE_P(Products, BrandedLauncherTest, ::testing::Values("MYGAME9", OC_E2E_PRODUCT_ID),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ocdata.lib, linked by lld-link with /SAFESEH into a program of the MSVC
// ABI, serves the game's data through ocdata.dll.
TEST(OcdataLib, AProgramLinkedWithSafeSehReadsTheData) {
  ScopedTempDir dir;
  for (const char* file : {"probe.exe", "ocdata.dll"}) {
    const std::string from = hostPath(std::string(OC_GUIDE_PROBE) + "/" + file);
    ASSERT_TRUE(CopyFileA(from.c_str(), (dir.path() + "\\" + file).c_str(), FALSE)) << from;
  }
  writeFile("data.pak", pak_writer::build({{"script\\product.ini", "[製品情報]\r\nname=X\r\n", {}}}));
  e2e::LauncherProcess probe(dir.path() + "\\probe.exe", dir.path(), dir.path() + "\\probe.txt");
  ASSERT_TRUE(probe.started());
  EXPECT_EQ(probe.waitForExit(kTimeoutMs), std::optional<uint32_t>(0u));
}

}  // namespace
