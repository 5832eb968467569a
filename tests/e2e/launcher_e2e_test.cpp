// The launcher end to end, under Wine: the real program started with
// CreateProcess in a scratch working directory beside a test engine
// (engine_fixture.cpp), its message boxes read and answered from outside,
// its exit code and what the engine received checked afterwards.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/dialog_helper.h"
#include "tests/e2e/game_setup.h"
#include "tests/e2e/launcher_process.h"
#include "tests/support/temp_dir.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"

namespace {

using e2e::MessageBoxInfo;
using e2e::RunOutcome;
using e2e::hostPath;
using testing_support::ScopedTempDir;
using testing_support::readFile;
using testing_support::writeFile;

// Every launcher run ends well within this; a run that does not is killed.
constexpr uint32_t kRunTimeoutMs = 20000;
constexpr uint32_t kWindowTimeoutMs = 10000;

const std::string kProductId = OC_E2E_PRODUCT_ID;
const char kProductFile[] = "script\\product.ini";
const char kEngineLog[] = "engine_calls.log";
const char kLauncherError[] = "launcher_stderr.txt";

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// The same text with the letter case of its ASCII letters swapped; the two
// bytes of a double-byte character are left alone (a trail byte may be a
// letter).
std::string swapCase(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);  // code page 932
    if (lead && i + 1 < text.size()) {
      out += text.substr(i++, 2);
    } else if (byte >= 'a' && byte <= 'z') {
      out += static_cast<char>(byte - 'a' + 'A');
    } else if (byte >= 'A' && byte <= 'Z') {
      out += static_cast<char>(byte - 'A' + 'a');
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string productIni(const std::string& nameLine) { return "[製品情報]\r\n" + nameLine + "\r\n"; }
const std::string kMatchingProductIni = productIni("name=" + kProductId);

// One line of the engine's log: "kind pid word key=value ...".
struct EngineRecord {
  std::string kind;
  std::string pid;
  std::map<std::string, std::string> fields;
  std::vector<std::string> words;
};

std::vector<EngineRecord> parseEngineLog(const std::string& text) {
  std::vector<EngineRecord> records;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream words(line);
    EngineRecord record;
    words >> record.kind >> record.pid;
    std::string word;
    while (words >> word) {
      const size_t equals = word.find('=');
      if (equals == std::string::npos) {
        record.words.push_back(word);
      } else {
        record.fields[word.substr(0, equals)] = word.substr(equals + 1);
      }
    }
    records.push_back(record);
  }
  return records;
}

std::vector<EngineRecord> ofKind(const std::vector<EngineRecord>& records, const std::string& kind) {
  std::vector<EngineRecord> out;
  for (const EngineRecord& r : records) {
    if (r.kind == kind) out.push_back(r);
  }
  return out;
}

// Presses Ignore where there is one, else OK: what a test that expects no
// box answers to one it did not expect (and then fails on).
int dismiss(const MessageBoxInfo& box, size_t) {
  for (int id : {IDIGNORE, IDOK, IDCANCEL}) {
    for (int present : box.buttons) {
      if (present == id) return id;
    }
  }
  return box.buttons.empty() ? IDOK : box.buttons.front();
}

std::string describe(const std::vector<MessageBoxInfo>& boxes) {
  std::string out;
  for (const MessageBoxInfo& box : boxes) out += "[" + e2e::utf8(box.caption) + "] " + e2e::utf8(box.text) + "\n";
  return out;
}

enum class Engine { kNone, kWithEntry, kWithoutEntry };

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    launcher_ = dir_->path() + "\\launcher.exe";
    ASSERT_TRUE(CopyFileA(hostPath(OC_E2E_LAUNCHER).c_str(), launcher_.c_str(), FALSE));
    // Without game.ini unless a test writes one.
    e2e::removeGameIni();
  }

  void TearDown() override {
    e2e::removeGameIni();
    dir_.reset();
  }

  // A fresh scratch directory and no game.ini, for the next case of a table.
  void startOver() {
    TearDown();
    SetUp();
  }

  void installEngine(Engine engine) {
    const std::string target = dir_->path() + "\\system.dll";
    DeleteFileA(target.c_str());
    const char* source = engine == Engine::kWithEntry      ? OC_E2E_ENGINE
                         : engine == Engine::kWithoutEntry ? OC_E2E_ENGINE_NO_ENTRY
                                                           : nullptr;
    if (source != nullptr) {
      ASSERT_TRUE(CopyFileA(hostPath(source).c_str(), target.c_str(), FALSE));
    }
  }

  // Steers the test engine: what run returns, the window it keeps open
  // (class; none when empty; made with the wide calls or the `A` calls) and
  // the event whose existence it records. The texts are code page 932; the
  // file is written as UTF-16 with its signature, which the engine reads
  // the same in every code page.
  void configureEngine(int result, const std::string& windowClass = "", const std::string& event = "GAME",
                       bool wideWindow = false) {
    const std::wstring text = e2e::wideFrom932("[engine]\r\nresult=" + std::to_string(result) +
                                               "\r\nwindowClass=" + windowClass + "\r\nevent=" + event +
                                               "\r\nwideWindow=" + (wideWindow ? "1" : "0") + "\r\n");
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    writeFile("engine_fixture.ini", bytes);
  }

  std::unique_ptr<e2e::LauncherProcess> start(const e2e::StartOptions& options = {}) {
    auto process = std::make_unique<e2e::LauncherProcess>(launcher_, dir_->path(),
                                                          dir_->path() + "\\" + kLauncherError, options);
    EXPECT_TRUE(process->started()) << "CreateProcess failed: " << GetLastError();
    return process;
  }

  RunOutcome run(const e2e::BoxAnswer& answer = dismiss, const e2e::StartOptions& options = {}) {
    auto process = start(options);
    if (!process->started()) return {};
    RunOutcome outcome = e2e::driveToEnd(*process, answer, kRunTimeoutMs);
    EXPECT_TRUE(outcome.exited) << "the launcher did not end within " << kRunTimeoutMs << " ms";
    return outcome;
  }

  std::vector<EngineRecord> engineLog() const {
    const std::string path = dir_->path() + "\\" + kEngineLog;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    return parseEngineLog(readFile(path));
  }

  std::string launcherError() const { return readFile(dir_->path() + "\\" + kLauncherError); }

  void secondCopyBringsTheFirstToTheFront(bool wideWindow);

  std::unique_ptr<ScopedTempDir> dir_;
  std::string launcher_;
};

// ---------------------------------------------------------------------------
// The product identity gate
// ---------------------------------------------------------------------------

struct GateCase {
  const char* what;
  std::optional<std::string> looseFile;                     // script\product.ini
  std::vector<std::pair<std::string, std::string>> archives;  // file name, bytes
  bool engineRuns;
};

std::vector<GateCase> gateCases() {
  // An archive as the pak tool writes it; version 2's extra fields, which
  // the launcher reads and gives no meaning, hold something other than
  // zeros.
  const auto inArchive = [](uint32_t version, bool compressed, const std::string& content) {
    pak_writer::Settings settings;
    settings.version = version;
    settings.extraValue = 0xA5A5A5A5u;
    for (size_t i = 0; i < settings.extraBlock.size(); ++i) {
      settings.extraBlock[i] = static_cast<unsigned char>(i);
    }
    const pak_writer::Compression how =
        compressed ? pak_writer::Compression::Always : pak_writer::Compression::Never;
    return pak_writer::build({{"readme.txt", "not the product file", pak_writer::Compression::Never},
                              {kProductFile, content, how}},
                             settings);
  };
  return {
      {"loose file", kMatchingProductIni, {}, true},
      {"an archive named in Japanese", std::nullopt, {{"データ.pak", inArchive(2, true, kMatchingProductIni)}}, true},
      {"version-0 archive", std::nullopt, {{"data.pak", inArchive(0, false, kMatchingProductIni)}}, true},
      {"version-1 archive, stored", std::nullopt, {{"data.pak", inArchive(1, false, kMatchingProductIni)}}, true},
      {"version-1 archive, compressed", std::nullopt, {{"data.pak", inArchive(1, true, kMatchingProductIni)}}, true},
      {"version-2 archive, stored", std::nullopt, {{"data.pak", inArchive(2, false, kMatchingProductIni)}}, true},
      {"version-2 archive, compressed", std::nullopt, {{"data.pak", inArchive(2, true, kMatchingProductIni)}}, true},
      {"a loose file that does not match wins over a matching archive", productIni("name=SOMEONE-ELSE"),
       {{"data.pak", inArchive(2, true, kMatchingProductIni)}}, false},
      {"a matching loose file wins over an archive that does not match", kMatchingProductIni,
       {{"data.pak", inArchive(2, true, productIni("name=SOMEONE-ELSE"))}}, true},
      {"the value in another letter case", productIni("name=" + swapCase(kProductId)), {}, true},
      {"a trailing space", productIni("name=" + kProductId + " "), {}, false},
      {"spaces around the equals sign", productIni("name = " + kProductId), {}, false},
      {"an empty value", productIni("name="), {}, false},
      {"another identifier", productIni("name=" + kProductId + "X"), {}, false},
      {"no section 製品情報, the key under another one", "[other]\r\nname=" + kProductId + "\r\n", {}, false},
      {"a key line above the first header", "name=" + kProductId + "\r\n[other]\r\nx=1\r\n", {}, true},
  };
}

TEST_F(LauncherTest, GateDecidesWhetherTheEngineRuns) {
  for (const GateCase& c : gateCases()) {
    SCOPED_TRACE(c.what);
    startOver();
    installEngine(Engine::kWithEntry);
    configureEngine(0);
    if (c.looseFile) writeFile(kProductFile, *c.looseFile);
    for (const auto& [name, bytes] : c.archives) writeFile(name, bytes);

    const RunOutcome outcome = run();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome.boxes);
    const std::vector<EngineRecord> log = engineLog();
    EXPECT_EQ(ofKind(log, "run").size(), c.engineRuns ? 1u : 0u);
    // A failed gate does not even load the engine.
    if (!c.engineRuns) {
      EXPECT_TRUE(log.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// The missing product file
// ---------------------------------------------------------------------------

const char kFailureCaption[] = "ファイルエラー";
const char kFailureText[] = "ファイル script\\product.ini が開けません。";
const std::vector<int> kAbortRetryIgnore = {IDABORT, IDRETRY, IDIGNORE};

void expectFailureDialog(const MessageBoxInfo& box) {
  // What a person sees, in every code page.
  EXPECT_EQ(e2e::utf8(box.caption), e2e::utf8(e2e::wideFrom932(kFailureCaption)));
  EXPECT_EQ(e2e::utf8(box.text), e2e::utf8(e2e::wideFrom932(kFailureText)));
  EXPECT_EQ(box.buttons, kAbortRetryIgnore);
}

TEST_F(LauncherTest, IgnoreInTheFailureDialogEndsWithZeroAndNoEngine) {
  installEngine(Engine::kWithEntry);
  configureEngine(0);
  bool eventWhileAsking = true;
  const RunOutcome outcome = run([&](const MessageBoxInfo&, size_t) {
    // The gate comes first: while it asks, no single-instance event exists.
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, "GAME");
    eventWhileAsking = event != nullptr;
    if (event != nullptr) CloseHandle(event);
    return IDIGNORE;
  });
  EXPECT_EQ(outcome.exitCode, 0u);
  ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome.boxes);
  expectFailureDialog(outcome.boxes[0]);
  EXPECT_FALSE(eventWhileAsking);
  EXPECT_TRUE(engineLog().empty());
}

TEST_F(LauncherTest, RetryFindsTheFilePutInPlaceMeanwhile) {
  installEngine(Engine::kWithEntry);
  configureEngine(0);
  const RunOutcome outcome = run([](const MessageBoxInfo&, size_t) {
    writeFile(kProductFile, kMatchingProductIni);
    return IDRETRY;
  });
  EXPECT_EQ(outcome.exitCode, 0u);
  ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome.boxes);
  expectFailureDialog(outcome.boxes[0]);
  EXPECT_EQ(ofKind(engineLog(), "run").size(), 1u);
}

TEST_F(LauncherTest, AbortEndsTheProcessThroughTheUncaughtError) {
  installEngine(Engine::kWithEntry);
  configureEngine(0);
  // Any box after the file layer's would be the runtime's: it is recorded
  // and dismissed, and the test fails on it.
  const RunOutcome outcome = run([](const MessageBoxInfo& box, size_t index) {
    return index == 0 ? IDABORT : dismiss(box, index);
  });
  ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome.boxes);
  expectFailureDialog(outcome.boxes[0]);
  // Under Wine the mingw runtime's terminate handler names the error on
  // standard error and abort() ends the process with exit code 3; nothing
  // else is shown.
  EXPECT_EQ(outcome.exitCode, 3u);
  EXPECT_NE(launcherError().find("terminate called after throwing an instance of 'OCErrorException'"),
            std::string::npos)
      << launcherError();
  EXPECT_TRUE(engineLog().empty());
}

// An archive whose name has a character without a code page 932 form cannot
// be opened by a code page 932 name: it is passed over in every code page,
// as on a Japanese Windows (where a code page has the character, it was
// served before).
TEST_F(LauncherTest, AnArchiveNamedOutsideCodePage932IsPassedOver) {
  installEngine(Engine::kWithEntry);
  configureEngine(0);
  const std::string archive =
      pak_writer::build({{kProductFile, kMatchingProductIni, pak_writer::Compression::Never}}, {});
  const std::wstring path = e2e::wideFrom932(dir_->path()) + L"\\caf\x00e9.pak";
  FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  fwrite(archive.data(), 1, archive.size(), file);
  fclose(file);

  const RunOutcome outcome = run([](const MessageBoxInfo&, size_t) { return IDIGNORE; });
  EXPECT_EQ(outcome.exitCode, 0u);
  ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome.boxes);
  expectFailureDialog(outcome.boxes[0]);
  EXPECT_TRUE(engineLog().empty());
}

// ---------------------------------------------------------------------------
// What `pak check` says of a damaged folder, held true by the real launcher
// ---------------------------------------------------------------------------

// For each kind of damage that check names where the product file should
// be, the sentence it says and what the launcher then does: the failure
// dialog (answered Ignore: exit 0), or an end at once, no window, exit 3
// (a thrown error leaving WinMain).
TEST_F(LauncherTest, CheckSaysWhatTheLauncherDoesWithADamagedFolder) {
  const auto product = [](uint32_t version) {
    pak_writer::Settings settings;
    settings.version = version;
    return pak_writer::build({{kProductFile, kMatchingProductIni, pak_writer::Compression::Always}}, settings);
  };
  const char kDialog[] = "the launcher asks Abort, Retry or Ignore and ends";
  const char kEndsAtOnce[] = "the launcher ends at once with exit code 3, showing nothing";
  struct Case {
    const char* what;
    std::string archive;     // data.pak; none when empty
    bool folder;             // a folder named script\product.ini
    const char* reason;      // what check says of it
    bool dialog;             // the failure dialog, or an end at once
  };
  const std::vector<Case> cases = {
      {"no product file", "", false, "(none found)", true},
      {"a folder in the product file's place", "", true, "(a folder has its name)", true},
      {"an index that does not inflate", pak_test::ArchiveDamage(product(2)).replaceStoredIndex("not zlib").bytes(),
       false, "does not inflate", false},
      {"an index size of 0", pak_test::ArchiveDamage(product(1)).setIndexSize(0).bytes(), false,
       "the index size is 0", false},
      {"an unknown version", pak_test::ArchiveDamage(product(2)).setVersion(7).bytes(), false,
       "the version unknown", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startOver();
    installEngine(Engine::kWithEntry);
    configureEngine(0);
    if (!c.archive.empty()) writeFile("data.pak", c.archive);
    if (c.folder) {
      CreateDirectoryA((dir_->path() + "\\script").c_str(), nullptr);
      CreateDirectoryA((dir_->path() + "\\" + kProductFile).c_str(), nullptr);
    }

    const std::string log = dir_->path() + "\\..\\check_output.txt";
    e2e::StartOptions options;
    options.arguments = "--lang en check . --product-id " + kProductId;
    std::string said;
    {
      e2e::LauncherProcess check(hostPath(OC_E2E_PAK), dir_->path(), log, options);
      ASSERT_TRUE(check.started());
      EXPECT_EQ(check.waitForExit(kRunTimeoutMs), std::optional<uint32_t>(1u));
    }
    said = readFile(log);
    DeleteFileA(log.c_str());
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_NE(said.find(c.dialog ? kDialog : kEndsAtOnce), std::string::npos) << said;
    EXPECT_EQ(said.find(c.dialog ? kEndsAtOnce : kDialog), std::string::npos) << said;

    const RunOutcome outcome = run([](const MessageBoxInfo&, size_t) { return IDIGNORE; });
    if (c.dialog) {
      EXPECT_EQ(outcome.exitCode, 0u);
      ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome.boxes);
      expectFailureDialog(outcome.boxes[0]);
    } else {
      EXPECT_EQ(outcome.exitCode, 3u);
      EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome.boxes);
    }
    EXPECT_TRUE(engineLog().empty());
  }
}

// ---------------------------------------------------------------------------
// The settings of game.ini
// ---------------------------------------------------------------------------

struct SettingsCase {
  const char* what;
  std::optional<std::string> gameIni;
  std::string eventName;  // the event that must exist while the engine runs
  std::string title;      // what the engine receives
};

std::vector<SettingsCase> settingsCases() {
  const std::string longTitle(120, 'T');
  return {
      {"no game.ini: the defaults", std::nullopt, "GAME", "テスト"},
      {"game.ini without the keys: the defaults", "[設定]\r\nother=1\r\n", "GAME", "テスト"},
      {"both settings", "[設定]\r\nName=MyGame\r\ntitle=日本語のタイトル\r\n", "MyGame", "日本語のタイトル"},
      // The bytes of the file, whatever the ANSI code page would make of
      // them: code page 949 has no ム in its katakana.
      {"a title in katakana", "[設定]\r\ntitle=サンプルゲーム\r\n", "GAME", "サンプルゲーム"},
      // 表 is 0x95 0x5C: read in another code page, the Name would hold a
      // backslash, which no event name may.
      {"a Name whose second byte is a backslash's", "[設定]\r\nName=表示\r\n", "表示", "テスト"},
      {"a title of more than 99 bytes is cut to 99", "[設定]\r\ntitle=" + longTitle + "\r\n", "GAME",
       longTitle.substr(0, 99)},
  };
}

TEST_F(LauncherTest, ReadsNameAndTitleFromGameIniInTheWindowsDirectory) {
  for (const SettingsCase& c : settingsCases()) {
    SCOPED_TRACE(c.what);
    startOver();
    installEngine(Engine::kWithEntry);
    configureEngine(0, "", c.eventName);
    writeFile(kProductFile, kMatchingProductIni);
    if (c.gameIni) e2e::writeGameIni(*c.gameIni);

    const RunOutcome outcome = run();
    EXPECT_EQ(outcome.exitCode, 0u);
    const std::vector<EngineRecord> runs = ofKind(engineLog(), "run");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].fields.at("title"), hex(c.title));
    EXPECT_EQ(runs[0].fields.at("event"), "1") << "no event named " << c.eventName;
  }
}

// ---------------------------------------------------------------------------
// The engine hand-off
// ---------------------------------------------------------------------------

TEST_F(LauncherTest, PassesTheModuleHandleAndTheShowCodeAndIgnoresTheCommandLine) {
  installEngine(Engine::kWithEntry);
  configureEngine(0);
  writeFile(kProductFile, kMatchingProductIni);

  e2e::StartOptions minimized;
  minimized.showCommand = SW_SHOWMINNOACTIVE;
  minimized.arguments = "unused arguments";
  EXPECT_EQ(run(dismiss, minimized).exitCode, 0u);
  EXPECT_EQ(run().exitCode, 0u);

  const std::vector<EngineRecord> runs = ofKind(engineLog(), "run");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].fields.at("show"), std::to_string(SW_SHOWMINNOACTIVE));
  EXPECT_EQ(runs[1].fields.at("show"), std::to_string(SW_SHOWDEFAULT));
  EXPECT_EQ(runs[0].fields.at("instance"), "1");
}

TEST_F(LauncherTest, EngineResultIsDroppedAndTheLibraryReleased) {
  installEngine(Engine::kWithEntry);
  configureEngine(42);
  writeFile(kProductFile, kMatchingProductIni);

  const RunOutcome outcome = run();
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome.boxes);
  const std::vector<EngineRecord> log = engineLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, "attach");
  EXPECT_EQ(log[1].kind, "run");
  EXPECT_EQ(log[2].kind, "detach");
  EXPECT_EQ(log[2].words, std::vector<std::string>{"freed"});
}

TEST_F(LauncherTest, ALibraryWithoutTheEntryIsReleasedSilently) {
  installEngine(Engine::kWithoutEntry);
  configureEngine(0);
  writeFile(kProductFile, kMatchingProductIni);

  const RunOutcome outcome = run();
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome.boxes);
  const std::vector<EngineRecord> log = engineLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "attach");
  EXPECT_EQ(log[1].kind, "detach");
  EXPECT_EQ(log[1].words, std::vector<std::string>{"freed"});
}

TEST_F(LauncherTest, AMissingLibraryShowsExactlyOneMessageBox) {
  installEngine(Engine::kNone);
  writeFile(kProductFile, kMatchingProductIni);

  const RunOutcome outcome = run([](const MessageBoxInfo&, size_t) { return IDOK; });
  EXPECT_EQ(outcome.exitCode, 0u);
  ASSERT_EQ(outcome.boxes.size(), 1u) << describe(outcome.boxes);
  EXPECT_EQ(e2e::utf8(outcome.boxes[0].caption), "library load error");
  EXPECT_EQ(e2e::utf8(outcome.boxes[0].text), e2e::utf8(e2e::wideFrom932("DLLをロードできません。")));
  EXPECT_EQ(outcome.boxes[0].buttons, std::vector<int>{IDOK});
}

// ---------------------------------------------------------------------------
// The single instance
// ---------------------------------------------------------------------------

// A top-level window of the test's own: to hold the foreground while the
// game runs, or to stand for a running game's window (class and caption).
class ForegroundHolder {
 public:
  explicit ForegroundHolder(const std::string& className = "OcE2eForegroundHolder",
                            const std::string& caption = "holder")
      : className_(className) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className_.c_str();
    RegisterClassA(&windowClass);
    window_ = CreateWindowA(className_.c_str(), caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300,
                            200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~ForegroundHolder() {
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassA(className_.c_str(), GetModuleHandleA(nullptr));
  }
  ForegroundHolder(const ForegroundHolder&) = delete;
  ForegroundHolder& operator=(const ForegroundHolder&) = delete;
  HWND window() const { return window_; }
  void takeForeground() {
    SetForegroundWindow(window_);
    pumpMessages();
  }
  static void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

 private:
  std::string className_;
  HWND window_ = nullptr;
};

// The running game's window, made by its engine with the `A` calls (the ANSI
// code page's reading of the code page 932 bytes) or with the wide calls
// (the texts converted from code page 932).
HWND findGameWindow(const std::string& name, const std::string& title) {
  HWND window = FindWindowW(e2e::wideFrom932(name).c_str(), e2e::wideFrom932(title).c_str());
  return window != nullptr ? window : FindWindowA(name.c_str(), title.c_str());
}

TEST_F(LauncherTest, ASecondCopyBringsTheFirstToTheFrontAndALaterOneRunsAgain) {
  for (const bool wideWindow : {false, true}) {
    SCOPED_TRACE(wideWindow ? "the engine's window made with the wide calls" : "made with the A calls");
    startOver();
    secondCopyBringsTheFirstToTheFront(wideWindow);
  }
}

void LauncherTest::secondCopyBringsTheFirstToTheFront(bool wideWindow) {
  // Japanese in both: the window's class and caption as the engine made
  // them must be what the launcher looks for, in every code page.
  const std::string name = "OcE2e単一表";
  const std::string title = "シングル インスタンス";
  e2e::writeGameIni("[設定]\r\nName=" + name + "\r\ntitle=" + title + "\r\n");
  installEngine(Engine::kWithEntry);
  configureEngine(0, name, name, wideWindow);
  writeFile(kProductFile, kMatchingProductIni);

  auto first = start();
  ASSERT_TRUE(first->started());
  HWND game = nullptr;
  ASSERT_TRUE(e2e::waitUntil([&] { return (game = findGameWindow(name, title)) != nullptr; },
                             kWindowTimeoutMs))
      << "the first copy's engine window did not appear";

  ForegroundHolder holder;
  holder.takeForeground();
  ASSERT_EQ(GetForegroundWindow(), holder.window());

  const RunOutcome second = run();
  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_TRUE(second.boxes.empty()) << describe(second.boxes);
  ForegroundHolder::pumpMessages();
  EXPECT_EQ(GetForegroundWindow(), game) << "the first copy's window was not brought to the front";

  // The second copy neither loaded nor ran the engine.
  const std::vector<EngineRecord> whileRunning = engineLog();
  ASSERT_EQ(ofKind(whileRunning, "attach").size(), 1u);
  EXPECT_EQ(ofKind(whileRunning, "run").size(), 1u);
  EXPECT_EQ(ofKind(whileRunning, "attach")[0].pid, std::to_string(first->id()));

  PostMessageA(game, WM_CLOSE, 0, 0);
  EXPECT_EQ(first->waitForExit(kRunTimeoutMs), std::optional<uint32_t>(0u));

  // The event went with the first copy: the next start runs the engine.
  configureEngine(0, "", name);
  EXPECT_EQ(run().exitCode, 0u);
  const std::vector<EngineRecord> runs = ofKind(engineLog(), "run");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].fields.at("event"), "1");
}

// A Name the event cannot carry (a backslash makes it a path into a
// directory of objects that does not exist): the launcher takes that for a
// running copy. It does not load the engine; it only looks for the window of
// class Name and caption title and brings it to the front.
TEST_F(LauncherTest, AnEventThatCannotBeMadeOnlyBringsTheWindowToTheFront) {
  const std::string name = "OcE2e\\NoEvent";
  const std::string title = "イベントなし";
  e2e::writeGameIni("[設定]\r\nName=" + name + "\r\ntitle=" + title + "\r\n");
  installEngine(Engine::kWithEntry);
  configureEngine(0);
  writeFile(kProductFile, kMatchingProductIni);

  HANDLE probe = CreateEventA(nullptr, TRUE, TRUE, name.c_str());
  if (probe != nullptr) CloseHandle(probe);
  ASSERT_EQ(probe, nullptr) << "the event could be made: the case shows nothing";

  ForegroundHolder game(name, title);
  ForegroundHolder holder;
  holder.takeForeground();
  ASSERT_EQ(GetForegroundWindow(), holder.window());

  const RunOutcome outcome = run();
  EXPECT_EQ(outcome.exitCode, 0u);
  EXPECT_TRUE(outcome.boxes.empty()) << describe(outcome.boxes);
  EXPECT_TRUE(engineLog().empty()) << "the engine was loaded";
  ForegroundHolder::pumpMessages();
  EXPECT_EQ(GetForegroundWindow(), game.window())
      << "the window of class Name and caption title was not brought to the front";
}

}  // namespace
