// What pakw's end-to-end tests share: starting pakw.exe and finding its
// window (the fixture), the texts pakw shows in each language, scratch
// folders and files, and the pak tool's own answers (run in this process)
// to compare what the window shows with.
//
// The tests run under each language of Windows the build is tested in
// (ctest registers them under ja_JP and en_US); the texts they expect are
// those of the language pakw is to choose.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pakw/tests/pakw_driver.h"

namespace pakw_e2e {

using pakw_test::PakwProcess;

constexpr DWORD kTimeout = 20000;

// What pakw shows, in each of its languages.
struct Texts {
  LANGID language;
  std::wstring title;
  std::wstring fileMenu;
  std::wstring archiveMenu;
  std::wstring openItem;
  std::vector<std::wstring> columns;
  std::wstring compressed;
  std::wstring stored;
  std::wstring packTitle;
  std::wstring packing;
  std::wstring verifyTitle;
  std::wstring cancelled;
  std::wstring entries;  // the status bar's start for 37 entries
  std::wstring extractTo;
  std::wstring extractTitle;
  std::wstring nothingExtracted;
  std::wstring nothingSelected;
  std::wstring checkFolder;
  std::wstring checkTitle;
  std::wstring optionsTitle;
  std::wstring optionsInvalid;
  std::wstring packFolder;
};


extern const Texts kEnglish;
extern const Texts kJapanese;

bool windowsIsJapanese();
// The texts of the language Windows speaks.
const Texts& expected();

std::wstring wide(const std::string& utf8);
std::wstring wideFrom932(const std::string& bytes);
// The build's paths are the host's; Wine shows the host's root as Z:.
std::wstring hostPath(const char* path);
const std::wstring& pakwProgram();
std::wstring quoted(const std::wstring& text);
// 1234567 as "1,234,567", as the list shows sizes; and back.
std::wstring grouped(uint64_t value);
uint64_t number(const std::wstring& grouped);
std::wstring withoutCarriageReturns(const std::wstring& text);

void removeTree(const std::wstring& path);
void makeFolders(const std::wstring& path);
void writeFile(const std::wstring& path, const std::string& bytes);
std::string readFile(const std::wstring& path);
bool exists(const std::wstring& path);
// Text that compresses, different for every seed.
std::string textOf(int seed, size_t size);
// Bytes that do not compress (auto then stores them plainly).
std::string noiseOf(int seed, size_t size);
// A folder of kGameDataFiles files: a tree of folders, Japanese names, text
// that compresses and bytes that do not.
constexpr size_t kGameDataFiles = 37;
void writeGameData(const std::wstring& folder);

// pak create OUTPUT -C FOLDER . with the library, in this process.
int packWithTool(const std::wstring& folder, const std::wstring& output);
// pak extract ARCHIVE -C DIR with the library, in this process.
int extractWithTool(const std::wstring& archive, const std::wstring& directory);
// Every file below `folder` (relative paths, `\` between components, in
// the order the folder lists them) with its contents.
std::vector<std::pair<std::wstring, std::string>> fileTree(const std::wstring& folder);
// pak list, without its first line (which names the archive).
std::string toolListing(const std::wstring& archive);
int toolVerify(const std::wstring& archive);
// pak check's exit code; `text` what it says in the language pakw speaks
// here (windowsIsJapanese), as pakw shows it: its diagnostics as sentences
// (without "pak: "), a blank line, its rows.
int toolCheck(const std::wstring& folder, std::string& text);
// A text of pak's catalogue (messages.h) in the language pakw speaks here.
std::wstring paksText(const std::string& key, const std::vector<std::string>& args = {});

// Answers the dialog `caption` of the process with `button`, giving the
// text of its control `textControl` (a message box's text by default).
std::wstring answer(const PakwProcess& process, const std::wstring& caption, int button, int textControl = 0xFFFF);

// Menu commands and controls (resource_ids.h).
constexpr WORD kExtractAll = 40010;
constexpr WORD kExtractSelected = 40011;
constexpr WORD kCheck = 40004;
constexpr WORD kPackOptions = 40003;
constexpr int kHeadline = 1030;
constexpr int kDetails = 1031;
constexpr int kProgressItem = 1013;  // the file being packed
constexpr int kReportIcon = 1032;
// The check's dialog.
constexpr int kCheckIcon = 1050;
constexpr int kCheckHeadline = 1051;
constexpr int kCheckProduct = 1052;
constexpr int kCheckArchives = 1054;
constexpr int kCheckFilter = 1056;
constexpr int kCheckNames = 1057;
// The icon beside a report's headline (dialogs.cpp keeps its kind in the
// control's user data).
enum class Icon { None, Information, Warning, Error };
inline Icon reportIcon(HWND report) {
  return static_cast<Icon>(GetWindowLongPtrW(GetDlgItem(report, kReportIcon), GWLP_USERDATA));
}

class PakwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring name = wide(std::string(info->test_suite_name()) + "." + info->name());
    for (wchar_t& c : name) {
      if (c == L'/') c = L'_';
    }
    // Of this process too: the run under each locale may go at once.
    work_ = std::wstring(current) + L"\\pakw_e2e\\" + name + L"." + std::to_wstring(GetCurrentProcessId());
    removeTree(work_);
    makeFolders(work_);
    // Every test starts as pakw's first start does: a test that stopped
    // halfway must not leave its pack options, window size or recent
    // archives to the next one.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\OCGame\\pakw");
  }
  void TearDown() override { removeTree(work_); }

  // Waits for pakw's main window and its controls.
  bool findWindow(const PakwProcess& process) {
    pakw_test::waitUntil([&] { return (window_ = pakw_test::topWindowOf(process.id(), L"OCGamePakw")) != nullptr; },
                         kTimeout);
    if (window_ == nullptr) return false;
    list_ = GetDlgItem(window_, 1001);
    status_ = GetDlgItem(window_, 1002);
    return list_ != nullptr && status_ != nullptr;
  }
  bool waitForRows(size_t count) {
    return pakw_test::waitUntil(
        [&] { return static_cast<size_t>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)) == count; }, kTimeout);
  }
  // The game data (writeGameData) in work_\data, packed by pak create as
  // work_\data.pak; empty when packing failed.
  std::wstring packedGameData() {
    writeGameData(work_ + L"\\data");
    const std::wstring archive = work_ + L"\\data.pak";
    return packWithTool(work_ + L"\\data", archive) == 0 ? archive : std::wstring();
  }
  // pakw's window, with every entry of the game data's archive listed.
  bool showsGameData(const PakwProcess& process) { return findWindow(process) && waitForRows(kGameDataFiles); }
  // Closes the window as its close button does; pakw must then end.
  void closeAndWait(PakwProcess& process) {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.waitForExit(kTimeout), std::optional<DWORD>(0));
  }

  std::wstring work_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND status_ = nullptr;
};


}  // namespace pakw_e2e
