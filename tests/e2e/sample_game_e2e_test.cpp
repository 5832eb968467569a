// The sample game end to end, under Wine: the game folder as the build lays
// it out (launcher.exe, the sample engine system.dll, sample.pak) in a
// scratch directory, game.ini in the Windows directory. The window's text is
// read back from outside, as UTF-16, the way a person sees it: the engine's
// lines are static controls (sample/engine/scene_view.h).

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tests/e2e/dialog_helper.h"
#include "tests/e2e/game_setup.h"
#include "tests/e2e/launcher_process.h"
#include "tests/support/temp_dir.h"

namespace {

using e2e::hostPath;
using testing_support::ScopedTempDir;
using testing_support::readFile;
using testing_support::writeFile;

constexpr uint32_t kWindowTimeoutMs = 15000;
constexpr uint32_t kExitTimeoutMs = 15000;

// The engine's control ids (sample/engine/scene_view.h).
constexpr int kTitleId = 99;
constexpr int kFirstLineId = 100;

// sample/game.ini's settings.
const char kWindowClass[] = "OCSampleGame";
const char kTitle[] = "サンプルゲーム";

const char kSceneName[] = "script\\scene.ini";
const char kProductName[] = "script\\product.ini";
const std::string kProductIni = "[製品情報]\r\nname=" OC_E2E_PRODUCT_ID "\r\n";

// The lines of sample/data/script/scene.ini.
const std::vector<std::string> kSampleLines = {
    "サンプルゲーム「盤と駒」へようこそ",
    "OC sample game: this scene is read from sample.pak.",
    "窓を閉じるとゲームが終わります。",
};

const char kFailureLine[] = "場面のファイル script\\scene.ini を読めません。";

std::string utf16le(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

// What the game window shows, read from outside.
struct Shown {
  std::vector<std::string> lines;  // UTF-8, from GetWindowTextW
  std::string title;
  bool allVisible = true;  // every line a visible control of some size
};

std::string textOf(HWND control) {
  wchar_t buffer[1024];
  const int n = GetWindowTextW(control, buffer, sizeof buffer / sizeof *buffer);
  return e2e::utf8(std::wstring(buffer, n > 0 ? n : 0));
}

bool visibleWithSize(HWND control) {
  RECT r;
  return IsWindowVisible(control) && GetWindowRect(control, &r) && r.right > r.left && r.bottom > r.top;
}

Shown readWindow(HWND window) {
  Shown shown;
  for (int id = kFirstLineId; HWND control = GetDlgItem(window, id); ++id) {
    shown.lines.push_back(textOf(control));
    shown.allVisible = shown.allVisible && visibleWithSize(control);
  }
  if (HWND title = GetDlgItem(window, kTitleId)) {
    shown.title = textOf(title);
    shown.allVisible = shown.allVisible && visibleWithSize(title);
  }
  return shown;
}

std::vector<std::string> utf8Lines(const std::vector<std::string>& cp932) {
  std::vector<std::string> out;
  for (const std::string& line : cp932) out.push_back(e2e::utf8(e2e::wideFrom932(line)));
  return out;
}

class SampleGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    for (const char* file : {"launcher.exe", "system.dll", "sample.pak"}) {
      const std::string from = hostPath(std::string(OC_E2E_SAMPLE_GAME) + "/" + file);
      ASSERT_TRUE(CopyFileA(from.c_str(), (dir_->path() + "\\" + file).c_str(), FALSE)) << from;
    }
    ASSERT_TRUE(CopyFileA(hostPath(OC_E2E_SAMPLE_GAME_INI).c_str(), e2e::gameIniPath().c_str(), FALSE));
  }

  void TearDown() override {
    e2e::removeGameIni();
    dir_.reset();
  }

  // sample.pak replaced by the archive `bytes`.
  void replaceArchive(const std::string& bytes) { writeFile("sample.pak", bytes); }

  // Starts the game, reads its window once it is up and closes it as a
  // user would; the launcher must then end with 0, with no message box on
  // the way.
  Shown runGame(const std::string& windowClass = kWindowClass, const std::string& windowTitle = kTitle) {
    return runGameIn(std::filesystem::path(dir_->path()).wstring(), windowClass, windowTitle);
  }

  // The same for the game laid out in `folder` (a path as the host holds
  // it).
  Shown runGameIn(const std::wstring& folder, const std::string& windowClass = kWindowClass,
                  const std::string& windowTitle = kTitle) {
    e2e::LauncherProcess process(folder + L"\\launcher.exe", folder, folder + L"\\stderr.txt");
    EXPECT_TRUE(process.started()) << "CreateProcess failed: " << GetLastError();
    if (!process.started()) return {};
    const std::wstring className = e2e::wideFrom932(windowClass);
    const std::wstring title = e2e::wideFrom932(windowTitle);
    HWND window = nullptr;
    const bool up = e2e::waitUntil(
        [&] {
          // Shown only once its controls are made: a window found before
          // would read empty.
          window = e2e::visibleWindowOf(className, title, process.id());
          return window != nullptr || !process.running();
        },
        kWindowTimeoutMs);
    EXPECT_TRUE(up && process.running()) << "the game window did not appear";
    EXPECT_TRUE(e2e::messageBoxesOf(process.id()).empty());
    if (!up || !process.running()) return {};
    const Shown shown = readWindow(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.waitForExit(kExitTimeoutMs), std::optional<uint32_t>(0u));
    return shown;
  }

  std::unique_ptr<ScopedTempDir> dir_;
};

// The text is nowhere but in the archive: no loose file of the game holds
// it, and neither program carries it, in code page 932 or in UTF-16.
TEST_F(SampleGameTest, ShowsTheSceneThatOnlyTheArchiveHolds) {
  EXPECT_EQ(GetFileAttributesA((dir_->path() + "\\script").c_str()), INVALID_FILE_ATTRIBUTES);
  for (const char* program : {"launcher.exe", "system.dll"}) {
    const std::string bytes = readFile(dir_->path() + "\\" + program);
    for (const std::string& line : kSampleLines) {
      SCOPED_TRACE(std::string(program) + ": " + e2e::utf8(e2e::wideFrom932(line)));
      EXPECT_EQ(bytes.find(line), std::string::npos);
      EXPECT_EQ(bytes.find(utf16le(e2e::wideFrom932(line))), std::string::npos);
    }
  }

  const Shown shown = runGame();
  EXPECT_EQ(shown.lines, utf8Lines(kSampleLines));
  EXPECT_EQ(shown.title, e2e::utf8(e2e::wideFrom932(kTitle)));
  EXPECT_TRUE(shown.allVisible);
}

// A scene made now, which no build can have seen, stored both ways.
TEST_F(SampleGameTest, ShowsTheSceneOfTheArchiveItFinds) {
  for (const auto compression : {pak_writer::Compression::Always, pak_writer::Compression::Never}) {
    SCOPED_TRACE(compression == pak_writer::Compression::Always ? "compressed" : "stored");
    const std::string fresh = "表示の試験 " + std::to_string(GetTickCount64()) + "-" +
                              std::to_string(GetCurrentProcessId());
    const std::string scene = "[board]\r\ncolumns=4\r\nrows=3\r\ncell=20\r\npattern=plain\r\n"
                              "[tokens]\r\na=4,3,FF0000\r\n"
                              "[text]\r\nfirst=10,10,FFFFFF," + fresh + "\r\nsecond=10,300,00FF00,二行目\r\n";
    replaceArchive(pak_writer::build({{kProductName, kProductIni, pak_writer::Compression::Never},
                                      {kSceneName, scene, compression}}));
    const Shown shown = runGame();
    EXPECT_EQ(shown.lines, utf8Lines({fresh, "二行目"}));
    EXPECT_EQ(shown.title, e2e::utf8(e2e::wideFrom932(kTitle)));
  }
}

// game.ini's Name and title in Japanese: the window's class and caption are
// their code page 932 reading in every code page, as the launcher looks
// for them (表 ends in 0x5C, the backslash's byte).
TEST_F(SampleGameTest, TheWindowTakesGameIniNameAndTitleAsCodePage932) {
  const std::string name = "サンプル表";
  const std::string title = "表示のタイトル";
  e2e::writeGameIni("; the sample's settings\r\n[設定]\r\nName = \"" + name + "\"\r\ntitle=" + title + "\r\n");
  const Shown shown = runGame(name, title);
  EXPECT_EQ(shown.lines, utf8Lines(kSampleLines));
  EXPECT_EQ(shown.title, e2e::utf8(e2e::wideFrom932(title)));
}

struct FailureCase {
  const char* what;
  std::string archive;
  std::string reason;  // the second line, code page 932: the SDK's reason in the
                       // user's interface language, Japanese here
};

std::vector<FailureCase> failureCases() {
  const auto archiveWith = [](const std::string& scene, pak_writer::Compression how) {
    return pak_writer::build({{kProductName, kProductIni, pak_writer::Compression::Never}, {kSceneName, scene, how}});
  };
  const std::string good = "[board]\r\ncolumns=8\r\nrows=8\r\ncell=40\r\n[text]\r\na=0,0,FFFFFF,見えない行\r\n";
  return {
      {"no scene in the archive",
       pak_writer::build({{kProductName, kProductIni, pak_writer::Compression::Never}}),
       "理由: 見つかりません: 作業フォルダーにこの名前のファイルもアーカイブのエントリもありません"},
      {"a scene that does not parse", archiveWith("[board]\r\ncolumns=99\r\n", pak_writer::Compression::Always),
       "理由: 2 行目: columns の値 99 が正しくありません。"},
      {"a scene larger than a scene is", archiveWith(good + std::string(70000, ';'), pak_writer::Compression::Always),
       "理由: ファイルが 65536 バイトを超えています。"},
      {"a scene whose compressed data is damaged",
       pak_test::ArchiveDamage(archiveWith(good, pak_writer::Compression::Always))
           .replaceStoredData(1, std::string(40, '\x5A'))
           .bytes(),
       "理由: エントリの圧縮データが壊れています"},
  };
}

TEST_F(SampleGameTest, ASceneThatCannotBeReadShowsWhyInstead) {
  for (const FailureCase& c : failureCases()) {
    SCOPED_TRACE(c.what);
    replaceArchive(c.archive);
    const Shown shown = runGame();
    EXPECT_EQ(shown.lines, utf8Lines({kFailureLine, c.reason}));
    EXPECT_EQ(shown.title, e2e::utf8(e2e::wideFrom932(kTitle)));
    EXPECT_TRUE(shown.allVisible);
  }
}

// ---- A game folder of any name ------------------------------------------------
//
// Where players keep a game: under a user folder named in Korean, in a
// folder with accents, in one whose name mixes letters code page 932 lacks
// with Japanese, and in a plain one. Only the names inside the game folder
// are code page 932; the folder's path is the host's own.
const wchar_t* const kFoldersOfAnyName[] = {
    L"C:\\users\\\uae40\ucca0\uc218\\\ubc14\ud0d5 \ud654\uba74\\\uac8c\uc784",
    L"C:\\Jos\u00e9\\game",
    L"C:\\Games\\\u00dcn\u00efc\u00f6d\u00e9 \u30b2\u30fc\u30e0",
    L"C:\\OCSample",
};

// The sample game copied into `folder`, made for the test with the folders
// on its way that did not exist, and removed with them afterwards.
class GameFolderOfAnyName {
 public:
  explicit GameFolderOfAnyName(const std::wstring& folder) : folder_(folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    top_ = folder_;
    while (!std::filesystem::exists(top_.parent_path(), ec)) top_ = top_.parent_path();
    EXPECT_TRUE(std::filesystem::create_directories(folder_, ec)) << ec.message();
    for (const char* file : {"launcher.exe", "system.dll", "sample.pak"}) {
      const std::wstring from = std::filesystem::path(hostPath(std::string(OC_E2E_SAMPLE_GAME) + "/" + file)).wstring();
      EXPECT_TRUE(CopyFileW(from.c_str(), (folder_ + L"\\" + e2e::wideFrom932(file)).c_str(), FALSE)) << file;
    }
  }
  ~GameFolderOfAnyName() {
    std::error_code ec;
    std::filesystem::remove_all(top_, ec);
  }
  GameFolderOfAnyName(const GameFolderOfAnyName&) = delete;
  GameFolderOfAnyName& operator=(const GameFolderOfAnyName&) = delete;

  const std::wstring& path() const { return folder_; }

 private:
  std::wstring folder_;
  std::filesystem::path top_;  // the outermost folder made for the test
};

// What `pak ARGUMENTS` run in `folder` writes (standard output and error
// together), once it has ended with 0.
std::string pakOutputIn(const std::wstring& folder, const std::wstring& arguments) {
  const std::wstring log = folder + L"\\pak-output.txt";
  std::string output;
  {
    e2e::LauncherProcess process(std::filesystem::path(hostPath(OC_E2E_PAK)).wstring(), folder, log, arguments);
    EXPECT_TRUE(process.started()) << "CreateProcess failed: " << GetLastError();
    EXPECT_EQ(process.waitForExit(kExitTimeoutMs), std::optional<uint32_t>(0u));
  }
  std::ifstream in(std::filesystem::path(log), std::ios::binary);
  output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return output;
}

// The launcher, the SDK (the engine reads its scene with ocd_open, and only
// the archive holds it) and pak (run there, and given the folder's path)
// serve from each folder what they serve from a plain one.
TEST_F(SampleGameTest, StartsFromAFolderOfAnyName) {
  std::map<std::wstring, std::string> pakFound;
  for (const wchar_t* name : kFoldersOfAnyName) {
    SCOPED_TRACE(e2e::utf8(name));
    GameFolderOfAnyName game(name);
    const Shown shown = runGameIn(game.path());
    EXPECT_EQ(shown.lines, utf8Lines(kSampleLines));
    EXPECT_EQ(shown.title, e2e::utf8(e2e::wideFrom932(kTitle)));
    pakFound[name] = pakOutputIn(game.path(), L"find . script\\scene.ini");
    EXPECT_NE(pakFound[name].find("script\\scene.ini"), std::string::npos) << pakFound[name];
    // The folder named on the command line, as a game maker names it.
    const std::string named = pakOutputIn(game.path(), L"find \"" + game.path() + L"\" script\\scene.ini");
    EXPECT_NE(named.find(e2e::utf8(game.path() + L"\\sample.pak")), std::string::npos) << named;
    EXPECT_NE(named.find("script\\scene.ini"), std::string::npos) << named;
  }
  for (const auto& [folder, output] : pakFound) EXPECT_EQ(output, pakFound[L"C:\\OCSample"]) << e2e::utf8(folder);
}

// An archive the launcher lists but cannot open: the failure dialog shows
// its path with every character of the folder's name (through the wide
// call), and Ignore goes on to the product file's dialog.
TEST_F(SampleGameTest, TheDialogShowsAnArchiveInAFolderOfAnyNameAsItIs) {
  for (const wchar_t* name : kFoldersOfAnyName) {
    SCOPED_TRACE(e2e::utf8(name));
    GameFolderOfAnyName game(name);
    const std::wstring archive = game.path() + L"\\sample.pak";
    HANDLE locked = CreateFileW(archive.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    e2e::RunOutcome outcome;
    {
      e2e::LauncherProcess process(game.path() + L"\\launcher.exe", game.path(), game.path() + L"\\stderr.txt");
      ASSERT_TRUE(process.started());
      outcome = e2e::driveToEnd(process, [](const e2e::MessageBoxInfo&, size_t) { return IDIGNORE; }, kExitTimeoutMs);
    }
    CloseHandle(locked);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0u);
    ASSERT_EQ(outcome.boxes.size(), 2u);
    EXPECT_EQ(e2e::utf8(outcome.boxes[0].text),
              e2e::utf8(e2e::wideFrom932("ファイル ") + archive + e2e::wideFrom932(" が開けません。")));
    EXPECT_EQ(e2e::utf8(outcome.boxes[0].caption), e2e::utf8(e2e::wideFrom932("ファイルエラー")));
    EXPECT_EQ(e2e::utf8(outcome.boxes[1].text), e2e::utf8(e2e::wideFrom932("ファイル script\\product.ini が開けません。")));
  }
}

}  // namespace
