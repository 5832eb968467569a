// pak brand end to end, under Wine: the build's pak.exe run as a game
// maker runs it on the build's launcher.exe with a PNG picture, then the
// new launcher read back by Windows (GetFileVersionInfoW, LoadImageW),
// held to what Windows' own UpdateResourceW makes of the same resources,
// and started beside the test engine: it runs the game for its new
// product identifier only.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/dialog_helper.h"
#include "tests/e2e/game_setup.h"
#include "tests/e2e/launcher_process.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/ops/pe_image.h"
#include "tools/pak/ops/pe_resources.h"
#include "tools/pak/ops/png_image.h"

namespace {

using e2e::exists;
using e2e::hostPath;
using e2e::ToolRun;
using testing_support::ScopedTempDir;
using testing_support::readFile;
using testing_support::writeFile;

constexpr uint32_t kRunTimeoutMs = 60000;
const std::string kBuiltId = OC_E2E_PRODUCT_ID;

std::wstring wide(const std::string& text932) { return e2e::wideFrom932(text932); }

// A picture twice as wide as tall: its upper half blue, its lower half red,
// so that an icon drawn from it shows whether rows and colours are where
// they belong (the square icon holds it between a quarter and three
// quarters of its height, transparent above and below).
std::string picture() {
  pak_tool::RgbaImage image;
  image.width = 64;
  image.height = 32;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const bool upper = y < image.height / 2;
      image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(upper ? 0 : 255), 0,
                                               static_cast<uint8_t>(upper ? 255 : 0), 255});
    }
  }
  return pak_tool::writePng(image);
}

class BrandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScopedTempDir();
    ASSERT_TRUE(CopyFileA(hostPath(OC_E2E_LAUNCHER).c_str(), (dir_->path() + "\\launcher.exe").c_str(), FALSE));
    original_ = new std::string(readFile(dir_->path() + "\\launcher.exe"));
    writeFile(dir_->path() + "\\my.png", picture());
    // As the guide types it.
    const ToolRun run = pak("brand launcher.exe mygame.exe --product-id MYGAME9 --icon my.png --name \"My Game\" "
                            "--version 1.2");
    brandRun_ = new ToolRun(run);
    // Then the same launcher branded again with the company in Japanese,
    // through the command line's code page 932; every other value stays.
    const ToolRun again = pak("brand mygame.exe mygame2.exe --product-id MYGAME9 --company \"株式会社テスト\"");
    EXPECT_EQ(again.exitCode, 0u) << again.output;
  }
  static void TearDownTestSuite() {
    delete brandRun_;
    delete original_;
    delete dir_;
  }

  static ToolRun pak(const std::string& arguments) {
    return e2e::runPak(hostPath(OC_E2E_PAK), dir_->path(), arguments, kRunTimeoutMs);
  }

  static std::string branded() { return dir_->path() + "\\mygame.exe"; }

  static ScopedTempDir* dir_;
  static std::string* original_;
  static ToolRun* brandRun_;
};

ScopedTempDir* BrandTest::dir_ = nullptr;
std::string* BrandTest::original_ = nullptr;
ToolRun* BrandTest::brandRun_ = nullptr;

TEST_F(BrandTest, WritesANewLauncherAndLeavesTheKitsAlone) {
  ASSERT_EQ(brandRun_->exitCode, 0u) << brandRun_->output;
  EXPECT_NE(brandRun_->output.find("mygame.exe: a launcher for the product MYGAME9 (was " + kBuiltId +
                                   "); its icon: 8 images"),
            std::string::npos)
      << brandRun_->output;
  EXPECT_NE(brandRun_->output.find("mygame.exe is unsigned"), std::string::npos) << brandRun_->output;
  EXPECT_TRUE(readFile(dir_->path() + "\\launcher.exe") == *original_);
}

// What Windows reads from the version block.
std::wstring versionValue(const std::vector<unsigned char>& block, const wchar_t* key) {
  wchar_t query[128];
  swprintf(query, 128, L"\\StringFileInfo\\041103a4\\%ls", key);
  wchar_t* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length) || text == nullptr) {
    return L"(none)";
  }
  return text;
}

TEST_F(BrandTest, WindowsReadsTheNewVersionBlock) {
  ASSERT_EQ(brandRun_->exitCode, 0u) << brandRun_->output;
  const std::wstring file = wide(dir_->path() + "\\mygame2.exe");
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  ASSERT_NE(size, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));

  const std::vector<std::pair<const wchar_t*, std::wstring>> expected = {
      {L"ProductIdentifier", L"MYGAME9"}, {L"ProductName", L"My Game"},       {L"FileDescription", L"My Game"},
      {L"FileVersion", L"1.2"},           {L"ProductVersion", L"1.2"},        {L"OriginalFilename", L"mygame2.exe"},
      {L"CompanyName", wide("株式会社テスト")}, {L"InternalName", L"launcher"},
  };
  for (const auto& [key, value] : expected) {
    EXPECT_EQ(e2e::utf8(versionValue(block, key)), e2e::utf8(value)) << e2e::utf8(key);
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  EXPECT_EQ(translation->language, 0x0411);
  EXPECT_EQ(translation->codePage, 932);
}

// The pixel at (x, y) of an icon as Windows draws it: its colour image
// read as 32-bit top-down BGRA.
struct Pixel {
  int blue, green, red, alpha;
};

std::vector<Pixel> iconPixels(HICON icon, int& width, int& height) {
  ICONINFO info{};
  std::vector<Pixel> pixels;
  if (!GetIconInfo(icon, &info)) return pixels;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  width = bitmap.bmWidth;
  height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  std::vector<unsigned char> bits(static_cast<size_t>(width) * height * 4);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, height, bits.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  for (size_t i = 0; i + 3 < bits.size(); i += 4) pixels.push_back({bits[i], bits[i + 1], bits[i + 2], bits[i + 3]});
  return pixels;
}

TEST_F(BrandTest, WindowsLoadsTheIconOfBothGroupsAtEachSize) {
  ASSERT_EQ(brandRun_->exitCode, 0u) << brandRun_->output;
  HMODULE module = LoadLibraryExW(wide(branded()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  for (int group : {200, 201}) {
    for (int size : {16, 24, 32, 48, 64, 256}) {
      SCOPED_TRACE("group " + std::to_string(group) + ", " + std::to_string(size) + " pixels");
      HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(group), IMAGE_ICON, size, size, 0));
      ASSERT_NE(icon, nullptr);
      int width = 0, height = 0;
      const std::vector<Pixel> pixels = iconPixels(icon, width, height);
      DestroyIcon(icon);
      ASSERT_EQ(width, size);
      ASSERT_EQ(height, size);
      const Pixel top = pixels[static_cast<size_t>(size / 16) * size + size / 2];
      const Pixel upper = pixels[static_cast<size_t>(size * 3 / 8) * size + size / 2];
      const Pixel lower = pixels[static_cast<size_t>(size * 5 / 8) * size + size / 2];
      EXPECT_EQ(top.alpha, 0) << "above the picture: transparent";
      EXPECT_EQ(upper.alpha, 255);
      EXPECT_GT(upper.blue, 200);
      EXPECT_LT(upper.red, 50);
      EXPECT_EQ(lower.alpha, 255);
      EXPECT_GT(lower.red, 200);
      EXPECT_LT(lower.blue, 50);
    }
  }
  FreeLibrary(module);
}

using Key = std::tuple<uint16_t, uint16_t, uint16_t>;  // type, name, language

std::vector<std::pair<Key, std::string>> resourcesOf(const std::string& path) {
  const std::string image = readFile(path);
  pak_tool::PeImage headers;
  pak_tool::PeProblem problem = pak_tool::PeProblem::None;
  std::string error;
  std::vector<pak_tool::Resource> resources;
  std::vector<std::pair<Key, std::string>> out;
  if (!headers.read(image, problem) || !pak_tool::readResources(image, headers, resources, error)) return out;
  for (const pak_tool::Resource& r : resources) out.push_back({{r.type.id, r.name.id, r.language}, r.data});
  std::sort(out.begin(), out.end());
  return out;
}

// The same resources written by Windows' own UpdateResourceW into a copy
// of the kit's launcher: both images hold the same tree, and Windows
// reads both alike.
TEST_F(BrandTest, HoldsTheSameResourcesAsUpdateResourceWrites) {
  ASSERT_EQ(brandRun_->exitCode, 0u) << brandRun_->output;
  const std::string copy = dir_->path() + "\\windows_made.exe";
  ASSERT_TRUE(CopyFileA((dir_->path() + "\\launcher.exe").c_str(), copy.c_str(), FALSE));
  const auto ours = resourcesOf(branded());
  ASSERT_FALSE(ours.empty());
  HANDLE update = BeginUpdateResourceW(wide(copy).c_str(), TRUE);  // its resources deleted first
  ASSERT_NE(update, nullptr) << GetLastError();
  for (const auto& [key, data] : ours) {
    ASSERT_TRUE(UpdateResourceW(update, MAKEINTRESOURCEW(std::get<0>(key)), MAKEINTRESOURCEW(std::get<1>(key)),
                                std::get<2>(key), const_cast<char*>(data.data()), static_cast<DWORD>(data.size())));
  }
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE)) << GetLastError();
  EXPECT_TRUE(resourcesOf(copy) == ours);

  // And Windows reads the two alike.
  for (const std::string& path : {branded(), copy}) {
    DWORD handle = 0;
    const std::wstring file = wide(path);
    std::vector<unsigned char> block(GetFileVersionInfoSizeW(file.c_str(), &handle));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    EXPECT_EQ(e2e::utf8(versionValue(block, L"ProductIdentifier")), "MYGAME9") << path;
  }
}

// The new launcher beside the test engine: it runs the game for MYGAME9
// (in any letter case) and for nothing else; the kit's launcher still runs
// it for the built identifier only.
TEST_F(BrandTest, TheNewLauncherPassesTheGateForItsIdentifierOnly) {
  ASSERT_EQ(brandRun_->exitCode, 0u) << brandRun_->output;
  const std::string game = dir_->path() + "\\game";
  CreateDirectoryA(game.c_str(), nullptr);
  CreateDirectoryA((game + "\\script").c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(branded().c_str(), (game + "\\mygame.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((dir_->path() + "\\launcher.exe").c_str(), (game + "\\launcher.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(hostPath(OC_E2E_ENGINE).c_str(), (game + "\\system.dll").c_str(), FALSE));
  // The kit's launcher without its version block (written by our
  // resource writer with every other resource kept): it cannot say which
  // product it is, and runs none.
  {
    const std::string image = readFile(dir_->path() + "\\launcher.exe");
    pak_tool::PeImage headers;
    pak_tool::PeProblem problem = pak_tool::PeProblem::None;
    std::string error, out;
    std::vector<pak_tool::Resource> resources, kept;
    ASSERT_TRUE(headers.read(image, problem)) << pak_tool::peProblemKey(problem);
    ASSERT_TRUE(pak_tool::readResources(image, headers, resources, error)) << error;
    for (const pak_tool::Resource& r : resources) {
      if (r.type.id != pak_tool::kResourceVersion) kept.push_back(r);
    }
    ASSERT_LT(kept.size(), resources.size());
    ASSERT_TRUE(pak_tool::replaceResources(image, headers, kept, out, error)) << error;
    writeFile(game + "\\stripped.exe", out);
  }
  e2e::removeGameIni();

  struct Case {
    const char* launcher;
    std::string identifier;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"mygame.exe", "MYGAME9", true}, {"mygame.exe", "mygame9", true}, {"mygame.exe", kBuiltId, false},
      {"mygame.exe", "MYGAME", false}, {"launcher.exe", kBuiltId, true}, {"launcher.exe", "MYGAME9", false},
      {"stripped.exe", kBuiltId, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.launcher) + " with " + c.identifier);
    writeFile(game + "\\script\\product.ini", "[製品情報]\r\nname=" + c.identifier + "\r\n");
    EXPECT_EQ(e2e::engineRunsUnder(game + "\\" + c.launcher, game, dir_->path() + "\\launcher_stderr.txt",
                                   kRunTimeoutMs),
              c.runs);
  }
  // pak check reads the same identifier from the new launcher.
  const ToolRun check = pak("check game --launcher game\\mygame.exe");
  EXPECT_NE(check.output.find("mygame.exe expects \"MYGAME9\""), std::string::npos) << check.output;
}

// The sample game with the new launcher: it runs the sample engine (its
// window comes up and closes as a player closes it) once the data names
// MYGAME9, and ends at once on the sample's own data, which names the
// kit's identifier.
TEST_F(BrandTest, TheNewLauncherRunsTheSampleEngine) {
  ASSERT_EQ(brandRun_->exitCode, 0u) << brandRun_->output;
  const std::string game = dir_->path() + "\\sample";
  CreateDirectoryA(game.c_str(), nullptr);
  for (const char* file : {"system.dll", "sample.pak"}) {
    const std::string from = hostPath(std::string(OC_E2E_SAMPLE_GAME) + "/" + file);
    ASSERT_TRUE(CopyFileA(from.c_str(), (game + "\\" + file).c_str(), FALSE)) << from;
  }
  ASSERT_TRUE(CopyFileA(branded().c_str(), (game + "\\mygame.exe").c_str(), FALSE));
  e2e::removeGameIni();

  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "a loose product.ini naming MYGAME9" : "the sample's own data");
    if (named) {
      CreateDirectoryA((game + "\\script").c_str(), nullptr);
      writeFile(game + "\\script\\product.ini", "[製品情報]\r\nname=MYGAME9\r\n");
    }
    e2e::LauncherProcess launcher(game + "\\mygame.exe", game, dir_->path() + "\\launcher_stderr.txt");
    ASSERT_TRUE(launcher.started());
    const std::wstring title = wide("テスト");
    HWND window = nullptr;
    e2e::waitUntil(
        [&] {
          window = e2e::visibleWindowOf(L"GAME", title, launcher.id());
          return window != nullptr || !launcher.running();
        },
        named ? 20000 : 5000);
    EXPECT_EQ(window != nullptr && launcher.running(), named);
    if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(launcher.waitForExit(kRunTimeoutMs), std::optional<uint32_t>(0u));
    EXPECT_TRUE(e2e::messageBoxesOf(launcher.id()).empty());
  }
}

TEST_F(BrandTest, RefusalsWriteNothing) {
  writeFile(dir_->path() + "\\not_an_icon.png", "plain text");
  struct Case {
    std::string arguments;
    uint32_t exitCode;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"brand launcher.exe out.exe --product-id \"MY GAME\"", 2, "--product-id MY GAME: use 1 to 64 ASCII letters"},
      {"brand my.png out.exe --product-id MYGAME9", 1, "my.png: not a launcher of this kit: not a Windows program"},
      {"brand launcher.exe out.exe --product-id MYGAME9 --icon not_an_icon.png", 1,
       "not_an_icon.png: not an icon brand can use: neither an .ico nor a .png file; nothing written"},
      {"brand launcher.exe launcher.exe --product-id MYGAME9", 2, "this is the launcher itself"},
      {"brand launcher.exe out.exe --product-id MYGAME9 --version 1", 2, "--version 1: give two to four numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = pak(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_FALSE(exists(dir_->path() + "\\out.exe"));
  }
  EXPECT_TRUE(readFile(dir_->path() + "\\launcher.exe") == *original_);
}

}  // namespace
