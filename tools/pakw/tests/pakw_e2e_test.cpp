// pakw.exe started as a person starts it (an archive or a folder on its
// command line, as Explorer passes one dropped on its icon) and driven
// through its window from this process: what its list view, menus, status
// bar and dialogs show is read back as a person sees it (wide calls, the
// list view's text read in pakw's own memory).
//
// The test runs under each language of Windows the build is tested in
// (ctest registers it under ja_JP and en_US); the texts it expects are
// those of the language pakw is to choose.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "file/pak_test_damage.h"
#include "tools/pak/archive_reader.h"
#include "tools/pak/check_command.h"
#include "tools/pak/commands.h"
#include "tools/pakw/tests/pakw_driver.h"

namespace {

using pakw_test::PakwProcess;

// Milliseconds. It is the upper limit handed to the waits below, for windows, dialogs, row counts
// and the end of the process, so it bounds how long a failing step holds up the test.
constexpr DWORD kTimeout = 20000;

// What pakw shows, in each of its languages.
struct Texts {
  // Picks the menu to read from the program file's resources in SpeaksTheLanguageChosen; the other
  // fields are compared with what is on the screen.
  LANGID language;
  std::wstring title;
  std::wstring fileMenu;
  std::wstring archiveMenu;
  std::wstring openItem;
  // In display order: the index of a title here is also the index of its cell in a row from
  // listRows and the column number to click.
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

// Filled by position. Nearly all the fields are wide strings, so two texts swapped here still
// compile and only show as failed comparisons; a new field must go into the same place in both
// tables.
const Texts kEnglish = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                        L"PAK Archive Tool",
                        L"&File",
                        L"&Archive",
                        L"&Open archive...\tCtrl+O",
                        {L"Name", L"Size", L"Stored size", L"Compressed"},
                        L"Yes",
                        L"No",
                        L"Pack folder",
                        L"Packing",
                        L"Verify",
                        L"Cancelled: nothing was written.",
                        L"37 entries (37 shown), ",
                        L"Extract to",
                        L"Extract",
                        L"Nothing was extracted.",
                        L"Select the entries to extract first.",
                        L"Game folder to check",
                        L"Check game folder",
                        L"Pack options",
                        L"Format version 0 stores every entry plainly. Choose version 1 or 2 to compress always.",
                        L"Folder to pack"};
// Same order as the English table. The access keys in brackets and the tab before Ctrl+O are part
// of the menu text and are compared too.
const Texts kJapanese = {MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN),
                         L"PAK アーカイブ ツール",
                         L"ファイル(&F)",
                         L"アーカイブ(&A)",
                         L"アーカイブを開く(&O)...\tCtrl+O",
                         {L"名前", L"サイズ", L"格納サイズ", L"圧縮"},
                         L"あり",
                         L"なし",
                         L"フォルダーのパック",
                         L"パック中",
                         L"検証",
                         L"キャンセルしました。何も書き込んでいません。",
                         L"37 項目 (表示 37)、",
                         L"展開先",
                         L"展開",
                         L"何も展開しませんでした。",
                         L"展開する項目を先に選んでください。",
                         L"検査するゲームフォルダー",
                         L"ゲームフォルダーの検査",
                         L"パックの設定",
                         L"形式のバージョン 0 はすべての項目を圧縮せずに格納します。すべて圧縮するにはバージョン 1 か 2 を選んでください。",
                         L"パックするフォルダー"};

// Only the primary language counts, so any sublanguage of Japanese gives true and every other
// language falls to English in expected().
bool windowsIsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }
const Texts& expected() { return windowsIsJapanese() ? kJapanese : kEnglish; }

// Converts in two calls, the first to measure and the second to fill. The length is passed
// explicitly, so no terminator is counted and the result has exactly n characters. Empty input
// returns early because MultiByteToWideChar fails on a length of 0.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

// Entry names are held in the archive's index as bytes of code page 932, not UTF-8, so they need a
// conversion of their own before they are compared with the list view's text.
std::wstring wideFrom932(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
  return out;
}

// The build's paths are the host's; Wine shows the host's root as Z:.
std::wstring hostPath(const char* path) {
  // The path must be absolute: /build/pakw.exe becomes Z:\build\pakw.exe, while a relative one
  // would give Z:build, which Windows resolves against the drive's current folder.
  std::wstring out = L"Z:" + wide(path);
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

const std::wstring& pakwProgram() {
  // Converted once, on the first call; later calls return a reference to the same string.
  static const std::wstring program = hostPath(OC_PAKW_EXE);
  return program;
}

// Keeps a path with spaces one argument. The text must not end in a backslash, because under the
// usual command line rules a backslash before the closing quote escapes it.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Writes a number as the size columns show it. Commas go in from the right, so the positions still
// to come do not shift: 1234567 becomes 1234,567 with at = 7, then 1,234,567 with at = 4, and at =
// 1 ends the loop. Up to three digits stay as they are.
std::wstring grouped(uint64_t value) {
  std::wstring digits = std::to_wstring(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, L',');
  return digits;
}

// Deletes depth first, since RemoveDirectoryW takes only an empty folder. A path that does not
// exist is no error, so it can run before a test as well as after it. Failed deletions are not
// reported.
void removeTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    for (const std::wstring& name : pakw_test::folderNames(path)) removeTree(path + L"\\" + name);
    RemoveDirectoryW(path.c_str());
  } else {
    // DeleteFileW refuses a read-only file, so the attribute is cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
}

// Makes each parent in turn, then the path itself. The search starts at index 3, past the drive's
// "C:\": for C:\a\b the first backslash found is at 4, which makes C:\a, and the last call makes
// C:\a\b. Folders already there make CreateDirectoryW fail, which is ignored.
void makeFolders(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(path.c_str(), nullptr);
}

// Makes the parent folders too, and replaces a file already there. The path must hold a backslash,
// since what stands before the last one is taken as the folder.
void writeFile(const std::wstring& path, const std::string& bytes) {
  const size_t cut = path.rfind(L'\\');
  makeFolders(path.substr(0, cut));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // An ASSERT returns from this helper only, not from the test that called it, and it needs a
  // function returning void. The test goes on with the failure recorded.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << pakw_test::utf8(path);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, bytes.size());
}

// A file that cannot be opened gives the same empty string as an empty file, so callers compare
// the contents with something not empty or check the size.
std::string readFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// True for a folder as well as for a file.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Text that compresses, different in every file.
std::string textOf(int seed, size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line * seed) + " of file " + std::to_string(seed) + "\n";
  // The last line is cut so that the size is exact, as the tests on sizes and extracted contents
  // expect.
  text.resize(size);
  return text;
}

// A folder of 37 files: a tree of folders, Japanese names, text that
// compresses and bytes that do not.
void writeGameData(const std::wstring& folder) {
  // Sizes run from 100 to 3000 bytes in steps of 100, so the list has sizes with and without a
  // thousands separator to show and to sort.
  for (int i = 1; i <= 30; ++i) writeFile(folder + L"\\image\\bg\\bg" + std::to_wstring(i) + L".txt", textOf(i, 100 * i));
  // Seeds 101 to 103: the second of these files is textOf(102, 300), which the extraction test
  // computes again.
  for (int i = 1; i <= 3; ++i) writeFile(folder + L"\\画像\\立ち絵" + std::to_wstring(i) + L".txt", textOf(100 + i, 300));
  writeFile(folder + L"\\script\\product.ini", "[\x90\xbb\x95\x69\x8f\xee\x95\xf1]\r\nname=OCSAMPLE\r\n");
  writeFile(folder + L"\\script\\start.txt", "start\r\n");
  std::string noise(50000, '\0');
  // A fixed start gives the same bytes in each run, so the archives made from them do not vary
  // between runs.
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    // Takes the top eight bits of the state, because the low bits of such a generator repeat after
    // a short period and would leave a pattern to compress.
    c = static_cast<char>(state >> 24);
  }
  writeFile(folder + L"\\movie.bin", noise);
  // With this file the count is 30 + 3 + 2 + 1 + 1 = 37. The tests wait for 37 rows and the status
  // bar texts name that number, so adding a file here means changing them all.
  writeFile(folder + L"\\readme.txt", "read me\r\n");
}

// pak create OUTPUT -C FOLDER . with the library, in this process.
int packWithTool(const std::wstring& folder, const std::wstring& output) {
  pak_tool::CreateOptions options;
  options.output = pakw_test::utf8(output);
  options.directory = pakw_test::utf8(folder);
  // The whole folder, taken relative to it: entries are named image\bg\bg1.txt, without the
  // folder's own name in front.
  options.paths = {"."};
  // The tool's output goes into these strings and is dropped; callers look at the exit code alone,
  // 0 for success.
  std::ostringstream out, err;
  return pak_tool::runCreate(options, pak_tool::Console{out, err});
}

// pak list, without its first line (which names the archive).
std::string toolListing(const std::wstring& archive) {
  std::ostringstream out, err;
  // A failure is returned as text, so a comparison of two listings prints the tool's error message
  // where the listing should be.
  if (pak_tool::runList(pakw_test::utf8(archive), false, pak_tool::Console{out, err}) != 0) return "(fails) " + err.str();
  const std::string text = out.str();
  // The first line has to go because two archives with the same contents still differ in their
  // names. If there is no line break, find gives npos, npos + 1 wraps to 0 and the whole text is
  // returned.
  return text.substr(text.find('\n') + 1);
}

// The library's verdict, reached in this process without pakw: 0 means that the archive passed.
int toolVerify(const std::wstring& archive) {
  std::ostringstream out, err;
  return pak_tool::runVerify(pakw_test::utf8(archive), pak_tool::Console{out, err});
}

// Gives each test a folder of its own and holds the handles of the pakw window it drives.
// findWindow must succeed before waitForRows or closeAndWait, which use those handles, and must be
// called again for each new process in a test that starts several.
class PakwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring name = wide(std::string(info->test_suite_name()) + "." + info->name());
    for (wchar_t& c : name) {
      // Parameterized tests have a slash in their names, which Windows would take as a path
      // separator.
      if (c == L'/') c = L'_';
    }
    // Of this process too: the run under each locale may go at once.
    work_ = std::wstring(current) + L"\\pakw_e2e\\" + name + L"." + std::to_wstring(GetCurrentProcessId());
    // A run that stopped before TearDown may have left a folder under the same name and process
    // number.
    removeTree(work_);
    makeFolders(work_);
  }
  void TearDown() override { removeTree(work_); }

  // Waits for pakw's main window and its controls.
  bool findWindow(const PakwProcess& process) {
    // Each poll stores its result, so a handle left from an earlier process in the same test is
    // overwritten, and after a timeout the field is null.
    pakw_test::waitUntil([&] { return (window_ = pakw_test::topWindowOf(process.id(), L"OCGamePakw")) != nullptr; },
                         kTimeout);
    if (window_ == nullptr) return false;
    // 1001 and 1002 are the control numbers of pakw's list view and status bar.
    list_ = GetDlgItem(window_, 1001);
    status_ = GetDlgItem(window_, 1002);
    return list_ != nullptr && status_ != nullptr;
  }
  // Waits for an exact count. It returns at once when the list already has that many rows, so it
  // proves a change only if the count before was another one.
  bool waitForRows(size_t count) {
    return pakw_test::waitUntil(
        [&] { return static_cast<size_t>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)) == count; }, kTimeout);
  }
  // Closes the window as its close button does; pakw must then end.
  void closeAndWait(PakwProcess& process) {
    // Posted, not sent: the test does not wait inside pakw's handling of the message but goes on
    // to the timed wait below.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    // Compared as an optional, so a wait that yields no exit code fails just as a code other than
    // 0 does.
    EXPECT_EQ(process.waitForExit(kTimeout), std::optional<DWORD>(0));
  }

  std::wstring work_;
  // These handles belong to the other process and mean nothing once it has ended.
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND status_ = nullptr;
};

// Answers the dialog `caption` of the process with `button`, giving the
// text it showed.
std::wstring answer(const PakwProcess& process, const std::wstring& caption, int button, int textControl = 0xFFFF) {
  // The default control, 0xFFFF, is the number of the text in a standard message box; pakw's own
  // dialogs need the number of their control.
  HWND dialog = pakw_test::waitForDialog(process.id(), caption, kTimeout);
  // Returned as text, not as a failure: a caller that compares the answer fails with the caption
  // in view, while one that drops it has to check the outcome in another way.
  if (dialog == nullptr) return L"(no dialog " + caption + L")";
  std::wstring text;
  // A message box shows a line break as "\r\n".
  for (wchar_t c : pakw_test::itemText(dialog, textControl)) {
    if (c != L'\r') text += c;
  }
  pakw_test::press(dialog, button);
  // Waits until the dialog is gone, because the next one may have the same caption, as the replace
  // question and the summary after it do; otherwise the next call could find this one again.
  pakw_test::waitUntil([&] { return !IsWindow(dialog); }, kTimeout);
  return text;
}

// The expectations follow Windows' language; under Wine that is the
// locale's (LC_ALL), so that the run under en_US checks the English texts
// and the one under ja_JP the Japanese ones.
TEST(PakwLocale, WindowsSpeaksTheLocalesLanguage) {
  char locale[64];
  // On success the length excludes the terminator. With a buffer too small it is the size needed,
  // hence the check against sizeof, and 0 means that the variable is not set or is empty.
  const DWORD length = GetEnvironmentVariableA("LC_ALL", locale, sizeof locale);
  if (length == 0 || length >= sizeof locale) GTEST_SKIP() << "no LC_ALL";
  const std::string name(locale, length);
  // Locales other than these two check nothing and pass.
  if (name.compare(0, 3, "ja_") == 0) {
    EXPECT_TRUE(windowsIsJapanese());
  } else if (name.compare(0, 3, "en_") == 0) {
    EXPECT_FALSE(windowsIsJapanese());
  }
}

// A window program (no console opens with it) whose manifest asks for the
// common controls 6 (visual styles) and per-monitor DPI awareness.
TEST(PakwImage, WindowProgramWithItsManifest) {
  const std::string image = readFile(pakwProgram());
  // The headers are read straight from the bytes below, so an unreadable file, which gives an
  // empty string, has to stop the test here.
  ASSERT_GT(image.size(), 0x400u);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
  // The field read next lies at the same offset in 32-bit and 64-bit headers, so the test need not
  // be built for the same width as pakw.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  // Mapped as data only: its resources can be found, but none of its code runs and its imports are
  // not loaded.
  HMODULE module =
      LoadLibraryExW(pakwProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  // Type 24 is RT_MANIFEST, and number 1 is the manifest Windows applies when it creates a process
  // from a program.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  // Copied with its size, since a resource has no terminator, and before FreeLibrary, since the
  // locked pointer leads into the mapping.
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                             SizeofResource(module, found));
  FreeLibrary(module);
  // Searched as plain text, so the order and spacing of the attributes in the manifest matter
  // here, not only their meaning.
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
}

// ---- An archive ------------------------------------------------------------------

TEST_F(PakwTest, ShowsEveryEntryOfAnArchive) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);

  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(findWindow(process));
  ASSERT_TRUE(waitForRows(37));

  // The expected rows come from the library's reader on the same file, not from a list written out
  // by hand.
  pak_tool::ArchiveReader reader;
  std::vector<std::string> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(archive), problems));
  const std::vector<std::vector<std::wstring>> rows = pakw_test::listRows(list_, 4);
  ASSERT_EQ(rows.size(), 37u);
  // In index order until a column is chosen.
  for (size_t i = 0; i < rows.size(); ++i) {
    const pak_tool::IndexEntry& entry = reader.entries()[i];
    SCOPED_TRACE(i);
    // The name is converted from code page 932 and the sizes get their commas, so the cells are
    // compared as the exact text on the screen.
    EXPECT_EQ(rows[i][0], wideFrom932(entry.name));
    EXPECT_EQ(rows[i][1], grouped(entry.fields.size));
    EXPECT_EQ(rows[i][2], grouped(entry.storedSize));
    EXPECT_EQ(rows[i][3], entry.compressed() ? expected().compressed : expected().stored);
  }
  // Looks for one Japanese name given as a literal, so a mistake in the conversion used for the
  // rows above could not hide itself.
  EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const std::vector<std::wstring>& row) {
              return row[0] == L"画像\\立ち絵1.txt";
            }), rows.end());
  EXPECT_EQ(pakw_test::windowText(window_), L"data.pak - " + expected().title);
  EXPECT_EQ(pakw_test::columnTitles(list_), expected().columns);
  // Only the start is compared. What follows the counts in the status bar is left open, and the
  // whole text is printed on failure.
  EXPECT_EQ(pakw_test::statusText(status_).compare(0, expected().entries.size(), expected().entries), 0)
      << pakw_test::utf8(pakw_test::statusText(status_));
  closeAndWait(process);
}

// The reverse of grouped(): characters other than digits are skipped, so "1,234" gives 1234. Sizes
// need this to be compared, because as text "900" comes after "1,000".
uint64_t number(const std::wstring& grouped) {
  uint64_t value = 0;
  for (wchar_t c : grouped) {
    if (c >= L'0' && c <= L'9') value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  return value;
}

TEST_F(PakwTest, OpensTheArchiveChosenFromTheMenu) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  // 40001 is the command to open an archive. It is posted because the command shows a modal
  // dialog: a sent message would not return until that dialog closed, and the test could never
  // answer it.
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
  // The file picker, under the system's own caption.
  HWND picker = nullptr;
  ASSERT_TRUE(pakw_test::waitUntil(
      [&] {
        // Taken as the first dialog of the process instead of by caption, which is the system's
        // and differs between languages. Nothing else is open at this point.
        const std::vector<HWND> dialogs = pakw_test::dialogsOf(process.id());
        picker = dialogs.empty() ? nullptr : dialogs.front();
        return picker != nullptr;
      },
      kTimeout));
  ASSERT_TRUE(pakw_test::choosePath(picker, archive));
  EXPECT_TRUE(waitForRows(37));
  EXPECT_EQ(pakw_test::windowText(window_), L"data.pak - " + expected().title);
  closeAndWait(process);
}

TEST_F(PakwTest, SortsByTheColumnClicked) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(findWindow(process));
  ASSERT_TRUE(waitForRows(37));

  struct Click {
    int column;
    bool ascending;
  };
  // A second click on a column turns its order.
  const Click clicks[] = {{1, true}, {1, false}, {2, true}, {0, true}, {0, false}};
  // The clicks build on each other. Column 1 is clicked twice for both orders, then column 2 and
  // column 0 each start ascending again, and the last click turns column 0.
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.column);
    ASSERT_TRUE(pakw_test::clickColumn(list_, click.column));
    const std::vector<std::vector<std::wstring>> rows = pakw_test::listRows(list_, 4);
    ASSERT_EQ(rows.size(), 37u);
    for (size_t i = 1; i < rows.size(); ++i) {
      const std::wstring& a = rows[i - 1][click.column];
      const std::wstring& b = rows[i][click.column];
      // CompareStringOrdinal returns 1, 2 or 3, and taking away CSTR_EQUAL, which is 2, makes that
      // -1, 0 or 1. TRUE ignores case. The size columns are compared as numbers.
      const int order = click.column == 0 ? CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) - CSTR_EQUAL
                                          : (number(a) < number(b) ? -1 : (number(a) > number(b) ? 1 : 0));
      // Equal neighbours are allowed in both directions: bg3.txt and the three files under 画像 all
      // have 300 bytes, and their order among themselves is not checked.
      EXPECT_TRUE(click.ascending ? order <= 0 : order >= 0)
          << pakw_test::utf8(a) << " before " << pakw_test::utf8(b);
    }
  }
  closeAndWait(process);
}

TEST_F(PakwTest, TellsWhatCannotBeOpened) {
  writeFile(work_ + L"\\notes.txt", "not an archive, only some text that is long enough to have a header\r\n");
  struct Case {
    std::wstring argument;
    // 1030 is the headline of pakw's own report dialog; 0xFFFF is the text of a standard message
    // box, which is used for the missing path.
    int textControl;  // where the dialog says it
    std::wstring english;
    std::wstring japanese;
  };
  const Case cases[] = {
      {work_ + L"\\notes.txt", 1030, L"notes.txt cannot be read as a PAK archive.",
       L"notes.txt は PAK アーカイブとして読めません。"},
      {work_ + L"\\missing.pak", 0xFFFF, work_ + L"\\missing.pak is neither a file nor a folder.",
       work_ + L"\\missing.pak はファイルでもフォルダーでもありません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.argument));
    PakwProcess process(pakwProgram(), quoted(c.argument), work_);
    ASSERT_TRUE(findWindow(process));
    // Both kinds of dialog have the program's title as their caption, so one wait serves both
    // cases.
    HWND dialog = pakw_test::waitForDialog(process.id(), expected().title, kTimeout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(pakw_test::itemText(dialog, c.textControl), windowsIsJapanese() ? c.japanese : c.english);
    pakw_test::press(dialog, IDOK);
    // The window stays, with nothing open.
    EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
    // The title without a file name in front, together with the empty list, shows that the failed
    // path was not taken as an open archive.
    EXPECT_EQ(pakw_test::windowText(window_), expected().title);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
    closeAndWait(process);
  }
}

TEST_F(PakwTest, ShowsWhatItCanOfADamagedIndex) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  const std::string whole = readFile(archive);
  struct Case {
    const char* name;
    // With 36 the list has the 36 entries the header admits; with 38 it has the 37 that are really
    // there.
    uint32_t entryCount;  // in the header; the index holds 37
    size_t rows;
  };
  // Fewer: the index reads, with bytes after its last entry. More: it ends
  // before the last one; the entries read before are shown.
  const Case cases[] = {{"fewer", 36, 36}, {"more", 38, 37}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring damaged = work_ + L"\\damaged.pak";
    // Only the count in the header changes. Each round starts from the bytes of the sound archive,
    // so the damage of the first case does not carry over.
    writeFile(damaged, pak_test::ArchiveDamage(whole).setEntryCount(c.entryCount).bytes());
    PakwProcess process(pakwProgram(), quoted(damaged), work_);
    ASSERT_TRUE(findWindow(process));
    HWND dialog = pakw_test::waitForDialog(process.id(), expected().title, kTimeout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(pakw_test::itemText(dialog, 1030), windowsIsJapanese() ? L"damaged.pak: 索引に問題があります。"
                                                                     : L"damaged.pak: the index has problems.");
    // The reader's own sentences.
    pak_tool::ArchiveReader reader;
    std::vector<std::string> problems;
    // The result is dropped on purpose: what counts here is the list of problems, whether or not
    // the reader accepts the index.
    reader.open(pakw_test::utf8(damaged), problems);
    std::string said;
    // Each sentence ends in "\r\n", as the details control holds them, and the text is compared
    // whole.
    for (const std::string& problem : problems) said += problem + "\r\n";
    EXPECT_EQ(pakw_test::itemText(dialog, 1031), wide(said));
    pakw_test::press(dialog, IDOK);
    // Waited for after the report is dismissed, so the damaged archive is shown in spite of its
    // problems.
    EXPECT_TRUE(waitForRows(c.rows));
    EXPECT_EQ(pakw_test::windowText(window_), L"damaged.pak - " + expected().title);
    closeAndWait(process);
  }
}

TEST_F(PakwTest, VerifiesTheArchiveShown) {
  writeGameData(work_ + L"\\data");
  const std::wstring good = work_ + L"\\good.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", good), 0);
  // The same archive with one byte of a compressed entry's data changed:
  // the index reads, the entry does not inflate to its contents.
  std::string bytes = readFile(good);
  pak_tool::ArchiveReader reader;
  std::vector<std::string> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(good), problems));
  // In index order entries 0 to 29 are the files under image, before movie.bin at 30, so this is
  // one of the text files. The check below makes sure that it is held compressed.
  const pak_tool::IndexEntry& last = reader.entries()[29];
  ASSERT_TRUE(last.compressed());
  // Changes the byte halfway into the entry's stored data, so the index stays as it was. An XOR
  // with a value other than 0 cannot leave the byte unchanged.
  bytes[static_cast<size_t>(last.position + last.storedSize / 2)] ^= 0x55;
  const std::wstring bad = work_ + L"\\bad.pak";
  writeFile(bad, bytes);

  struct Case {
    std::wstring archive;
    std::wstring english;
    std::wstring japanese;
  };
  const Case cases[] = {{good, L"good.pak passed the verification.", L"good.pak は検証に合格しました。"},
                        {bad, L"bad.pak failed the verification.", L"bad.pak の検証で問題が見つかりました。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.archive));
    PakwProcess process(pakwProgram(), quoted(c.archive), work_);
    ASSERT_TRUE(findWindow(process));
    // Both archives list 37 rows: the changed byte is not in the index, so only the verification
    // tells them apart.
    ASSERT_TRUE(waitForRows(37));
    // 40012 is the command to verify the archive shown.
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40012, 0), 0);
    HWND dialog = pakw_test::waitForDialog(process.id(), expected().verifyTitle, kTimeout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(pakw_test::itemText(dialog, 1030), windowsIsJapanese() ? c.japanese : c.english);
    pakw_test::press(dialog, IDOK);
    EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
    closeAndWait(process);
  }
}

// Menu commands and controls (resource_ids.h).
constexpr WORD kExtractAll = 40010;
// These numbers repeat pakw's own and have to change with them: with a wrong one the expected
// dialog does not come, and the test ends in a timeout.
constexpr WORD kExtractSelected = 40011;
constexpr WORD kCheck = 40004;
constexpr WORD kPackOptions = 40003;
// The headline is one sentence in pakw's language; the details below it hold the library's own
// output.
constexpr int kHeadline = 1030;
constexpr int kDetails = 1031;

// Turns a control's "\r\n" into "\n", so that its text can be compared with what the library
// writes to a stream.
std::wstring withoutCarriageReturns(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c != L'\r') out += c;
  }
  return out;
}

TEST_F(PakwTest, ShowsTheEntriesOfTheFolderChosenInTheTree) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(findWindow(process));
  ASSERT_TRUE(waitForRows(37));
  // 1000 is the folder tree. Its item handles are plain values passed back and forth in messages,
  // so they can be used from this process without reading pakw's memory.
  HWND tree = GetDlgItem(window_, 1000);
  const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  // The folders sort by name: image, script, 画像.
  const auto image = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  const auto script = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(image)));
  const auto pictures = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(script)));
  ASSERT_NE(pictures, nullptr);
  struct Case {
    HTREEITEM item;
    size_t rows;
    std::wstring first;
  };
  // The order matters to the waits: the count goes from 37 to 30, 2, 3 and back to 37, so no step
  // can be satisfied by the rows of the one before. The root has two more than the three folders
  // together, 30 + 2 + 3 = 35, for the files at the top.
  const Case cases[] = {{image, 30, L"image\\bg\\bg1.txt"}, {script, 2, L"script\\product.ini"},
                        {pictures, 3, L"画像\\立ち絵1.txt"}, {root, 37, L"image\\bg\\bg1.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.first));
    // Sets the selected item, which makes the tree tell its parent of the change as a click would,
    // and pakw then fills the list again.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c.item));
    ASSERT_TRUE(waitForRows(c.rows));
    EXPECT_EQ(pakw_test::listRows(list_, 1).front().front(), c.first);
  }
  closeAndWait(process);
}

TEST_F(PakwTest, ExtractsAllOrTheSelectedEntries) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  // In the way of the folder image\ (it must be one).
  writeFile(work_ + L"\\blocked\\image", "a file");
  struct Case {
    const char* name;
    WORD command;
    // Counted from 0. Empty means that no rows are selected beforehand.
    std::vector<int> rows;
    std::wstring directory;
    std::vector<std::wstring> written;  // below the directory, at its top
    std::wstring english;               // headline
    std::wstring japanese;
  };
  const std::wstring all = work_ + L"\\all";
  const std::wstring some = work_ + L"\\some";
  const std::wstring blocked = work_ + L"\\blocked";
  const Case cases[] = {
      {"all", kExtractAll, {}, all, {L"image", L"movie.bin", L"readme.txt", L"script", L"画像"},
       L"37 entries extracted to " + all + L".", L"37 個の項目を " + all + L" に展開しました。"},
      // Rows 30 and 31 in index order: movie.bin, readme.txt.
      {"selected", kExtractSelected, {30, 31}, some, {L"movie.bin", L"readme.txt"},
       L"2 entries extracted to " + some + L".", L"2 個の項目を " + some + L" に展開しました。"},
      {"refused", kExtractAll, {}, blocked, {L"image"}, expected().nothingExtracted, expected().nothingExtracted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PakwProcess process(pakwProgram(), quoted(archive), work_);
    ASSERT_TRUE(findWindow(process));
    ASSERT_TRUE(waitForRows(37));
    // The selected rows count on index order, which holds because no column has been clicked: the
    // 30 image files take rows 0 to 29, so 30 and 31 are the two files at the top.
    if (!c.rows.empty()) {
      ASSERT_TRUE(pakw_test::selectRows(list_, c.rows));
    }
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
    HWND picker = pakw_test::waitForDialog(process.id(), expected().extractTo, kTimeout);
    ASSERT_NE(picker, nullptr);
    // The picker needs a folder that exists. For the blocked case it is already there, with the
    // file in it, and stays as it is.
    makeFolders(c.directory);
    ASSERT_TRUE(pakw_test::choosePath(picker, c.directory));
    HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(pakw_test::itemText(report, kHeadline), windowsIsJapanese() ? c.japanese : c.english);
    const std::wstring details = withoutCarriageReturns(pakw_test::itemText(report, kDetails));
    if (std::string(c.name) == "refused") {
      // pak extract's own refusal, whole.
      EXPECT_NE(details.find(L"image"), std::wstring::npos) << pakw_test::utf8(details);
      EXPECT_NE(details.find(L"pak: nothing written"), std::wstring::npos) << pakw_test::utf8(details);
    } else {
      // The line break at the end makes sure that the path ends there and is not the start of a
      // longer one. Both successful cases extract this file.
      EXPECT_NE(details.find(c.directory + L"\\readme.txt\n"), std::wstring::npos) << pakw_test::utf8(details);
    }
    pakw_test::press(report, IDOK);
    // In the refused case only the file that was in the way remains, so not even the entries that
    // could have been written were.
    EXPECT_EQ(pakw_test::folderNames(c.directory), c.written);
    if (std::string(c.name) == "all") {
      // Compares contents as well as names, on a file whose path is Japanese.
      EXPECT_EQ(readFile(all + L"\\画像\\立ち絵2.txt"), textOf(102, 300));
    } else if (std::string(c.name) == "selected") {
      EXPECT_EQ(readFile(some + L"\\readme.txt"), "read me\r\n");
    }
    closeAndWait(process);
  }
}

TEST_F(PakwTest, ExtractSelectedWantsASelection) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(findWindow(process));
  ASSERT_TRUE(waitForRows(37));
  // No row has been selected, so the command must answer with a message and not with the folder
  // picker.
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kExtractSelected, 0), 0);
  EXPECT_EQ(answer(process, expected().title, IDOK), expected().nothingSelected);
  closeAndWait(process);
}

// What pak check says of the folder, whole.
int toolCheck(const std::wstring& folder, std::string& text) {
  pak_tool::CheckOptions options;
  options.folder = pakw_test::utf8(folder);
  std::ostringstream out, err;
  const int code = pak_tool::runCheck(options, pak_tool::Console{out, err});
  text = err.str();
  if (!text.empty() && !out.str().empty()) text += '\n';
  text += out.str();
  return code;
}

TEST_F(PakwTest, ChecksAGameFolderAsPakCheckDoes) {
  // A sound folder, and one whose patch hides an entry under a folder.
  writeGameData(work_ + L"\\data");
  const std::wstring good = work_ + L"\\good";
  makeFolders(good);
  ASSERT_EQ(packWithTool(work_ + L"\\data", good + L"\\data.pak"), 0);
  const std::wstring bad = work_ + L"\\bad";
  makeFolders(bad);
  ASSERT_EQ(packWithTool(work_ + L"\\data", bad + L"\\data.pak"), 0);
  // Here readme.txt is a folder, while data.pak has a file of that name, so the two archives
  // cannot both have their way.
  writeFile(work_ + L"\\patch\\readme.txt\\inner.txt", "hides readme.txt");
  ASSERT_EQ(packWithTool(work_ + L"\\patch", bad + L"\\0patch.pak"), 0);

  for (const std::wstring& folder : {good, bad}) {
    SCOPED_TRACE(pakw_test::utf8(folder));
    std::string said;
    const int code = toolCheck(folder, said);
    // Checks the expectation itself first: the library must find nothing in the good folder and
    // something in the bad one, or the comparison with pakw would prove little.
    EXPECT_EQ(code, folder == good ? 0 : 1);
    PakwProcess process(pakwProgram(), L"", work_);
    ASSERT_TRUE(findWindow(process));
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kCheck, 0), 0);
    HWND picker = pakw_test::waitForDialog(process.id(), expected().checkFolder, kTimeout);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(pakw_test::choosePath(picker, folder));
    HWND report = pakw_test::waitForDialog(process.id(), expected().checkTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    // Follows the library's exit code, while the details are compared whole, so pakw must agree
    // with it in verdict and in wording.
    const std::wstring headline =
        code == 0 ? (windowsIsJapanese() ? folder + L" には、ランチャーから見て問題はありません。"
                                         : L"The launcher finds nothing wrong in " + folder + L".")
                  : (windowsIsJapanese() ? folder + L" には、ランチャーから見て問題があります。"
                                         : L"The launcher would meet problems in " + folder + L".");
    EXPECT_EQ(pakw_test::itemText(report, kHeadline), headline);
    EXPECT_EQ(withoutCarriageReturns(pakw_test::itemText(report, kDetails)), wide(said));
    pakw_test::press(report, IDOK);
    closeAndWait(process);
  }
}

TEST_F(PakwTest, PacksWithTheOptionsChosen) {
  const std::wstring folder = work_ + L"\\data";
  writeGameData(folder);
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kPackOptions, 0), 0);
  HWND options = pakw_test::waitForDialog(process.id(), expected().optionsTitle, kTimeout);
  ASSERT_NE(options, nullptr);
  // pak create's defaults: version 2, compression where it saves room, level 6.
  EXPECT_EQ(SendDlgItemMessageW(options, 1020, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(options, 1021, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendDlgItemMessageW(options, 1022, CB_GETCURSEL, 0, 0), 6);
  // Version 0 cannot compress: refused, the dialog stays.
  SendDlgItemMessageW(options, 1020, CB_SETCURSEL, 0, 0);
  // Position 1 means that every entry is compressed. CB_SETCURSEL sends no change notification to
  // the dialog, so the choice takes effect through what the lists hold when OK is pressed.
  SendDlgItemMessageW(options, 1021, CB_SETCURSEL, 1, 0);
  pakw_test::press(options, IDOK);
  EXPECT_EQ(answer(process, expected().title, IDOK), expected().optionsInvalid);
  ASSERT_TRUE(IsWindow(options));
  // Version 1, every entry compressed, level 9.
  SendDlgItemMessageW(options, 1020, CB_SETCURSEL, 1, 0);
  // The compression list is not set again: the refused attempt left it at position 1, which is
  // what this case needs.
  SendDlgItemMessageW(options, 1022, CB_SETCURSEL, 9, 0);
  pakw_test::press(options, IDOK);
  // The options dialog must be gone before the next command is posted to the main window.
  ASSERT_TRUE(pakw_test::waitUntil([&] { return !IsWindow(options); }, kTimeout));

  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40002, 0), 0);
  HWND picker = pakw_test::waitForDialog(process.id(), expected().packFolder, kTimeout);
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(pakw_test::choosePath(picker, folder));
  // Once the summary is answered the archive is complete. Its text is not compared here; the file
  // itself is read below.
  answer(process, expected().packTitle, IDOK);

  pak_tool::ArchiveReader reader;
  std::vector<std::string> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(folder + L".pak"), problems));
  EXPECT_EQ(reader.header().version, 1u);
  // Includes movie.bin, whose bytes do not compress: under the default choice it would not have to
  // be, so this shows that the option took effect.
  for (const pak_tool::IndexEntry& entry : reader.entries()) EXPECT_TRUE(entry.compressed()) << entry.name;
  EXPECT_EQ(toolVerify(folder + L".pak"), 0);
  closeAndWait(process);
}

// ---- Language --------------------------------------------------------------------

TEST_F(PakwTest, SpeaksTheLanguageChosen) {
  struct Case {
    std::wstring arguments;
    std::wstring pakLang;  // empty: not set
    const Texts* texts;    // null: Windows' own language
  };
  // Together the cases fix the order of choice: --lang comes first, then PAK_LANG, then the
  // language of Windows. A value that names no language falls through to the next step.
  const Case cases[] = {
      {L"", L"", nullptr},
      {L"--lang en", L"", &kEnglish},
      {L"--lang ja", L"", &kJapanese},
      {L"--lang=ja", L"", &kJapanese},
      {L"", L"ja", &kJapanese},
      {L"", L"en", &kEnglish},
      {L"--lang en", L"ja", &kEnglish},
      {L"--lang ja", L"en", &kJapanese},
      // A value that names no language is passed over.
      {L"--lang fr", L"ja", &kJapanese},
      {L"", L"xx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.arguments + L" PAK_LANG=" + c.pakLang));
    const Texts& texts = c.texts != nullptr ? *c.texts : expected();
    // The variable goes to the child process only; the test's own environment is not changed.
    PakwProcess process(pakwProgram(), c.arguments, work_, {{L"PAK_LANG", c.pakLang}});
    ASSERT_TRUE(findWindow(process));
    EXPECT_EQ(pakw_test::windowText(window_), texts.title);
    EXPECT_EQ(pakw_test::columnTitles(list_), texts.columns);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 0), texts.fileMenu);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 1), texts.archiveMenu);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 0, 0), texts.openItem);
    // Reads the same texts from the program file by language number, so the menu on the screen is
    // checked against the resource it should come from. The numbers are the menu and, where given,
    // the item in it.
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 0), texts.fileMenu);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 1), texts.archiveMenu);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 0, 0), texts.openItem);
    closeAndWait(process);
  }
}

// ---- Packing a folder ------------------------------------------------------------

TEST_F(PakwTest, PacksAFolderAsPakCreateDoes) {
  // The folder's own name is Japanese, which takes such a path through the command line, the name
  // of the output and the window title.
  const std::wstring folder = work_ + L"\\素材";
  writeGameData(folder);
  const std::wstring reference = work_ + L"\\reference.pak";
  ASSERT_EQ(packWithTool(folder, reference), 0);

  PakwProcess process(pakwProgram(), quoted(folder), work_);
  ASSERT_TRUE(findWindow(process));
  const std::wstring summary = answer(process, expected().packTitle, IDOK);
  const std::wstring output = work_ + L"\\素材.pak";
  const std::wstring firstLine = windowsIsJapanese() ? output + L" を作成しました。" : output + L" written.";
  // Only the first line is compared whole, and from the rest only the entry count is looked for.
  // Without a line break substr takes the whole text.
  EXPECT_EQ(summary.substr(0, summary.find(L'\n')), firstLine) << pakw_test::utf8(summary);
  EXPECT_NE(summary.find(windowsIsJapanese() ? L"項目数: 37" : L"Entries: 37"), std::wstring::npos);

  // Listings are compared instead of files, leaving out the line that names the archive; the
  // verification then reads the data itself.
  EXPECT_EQ(toolListing(output), toolListing(reference));
  EXPECT_EQ(toolVerify(output), 0);
  // The new archive is then shown.
  EXPECT_TRUE(waitForRows(37));
  EXPECT_EQ(pakw_test::windowText(window_), L"素材.pak - " + expected().title);
  closeAndWait(process);
}

TEST_F(PakwTest, TakesWhatIsDroppedOnTheWindow) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  writeFile(work_ + L"\\more\\one.txt", "one");
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  // An archive is opened.
  ASSERT_TRUE(pakw_test::dropPath(window_, archive));
  // The counts differ from step to step, 0, then 37, then 1, so each wait shows that the dropped
  // item really replaced what was in the list.
  EXPECT_TRUE(waitForRows(37));
  EXPECT_EQ(pakw_test::windowText(window_), L"data.pak - " + expected().title);
  // A folder is packed beside itself, and then shown.
  ASSERT_TRUE(pakw_test::dropPath(window_, work_ + L"\\more"));
  answer(process, expected().packTitle, IDOK);
  EXPECT_TRUE(waitForRows(1));
  EXPECT_EQ(toolVerify(work_ + L"\\more.pak"), 0);
  closeAndWait(process);
}

TEST_F(PakwTest, PacksNoDriveRoot) {
  // The test prefix's own drive C: (a drive of a test's own cannot be made:
  // Wine's DefineDosDeviceW makes a name that its file calls do not use).
  PakwProcess process(pakwProgram(), L"C:\\", work_);
  ASSERT_TRUE(findWindow(process));
  EXPECT_EQ(answer(process, expected().packTitle, IDOK),
            windowsIsJapanese()
                ? L"C:\\ はドライブのルートなので、アーカイブを置く横の場所がありません。その中のフォルダーをパックしてください。"
                : L"C:\\ is the root of a drive: there is no folder beside it for the archive. Pack a folder on it.");
  closeAndWait(process);
  // The name that results from adding the suffix to the root itself, as more becomes more.pak for
  // an ordinary folder.
  EXPECT_FALSE(exists(L"C:\\.pak"));
}

TEST_F(PakwTest, AsksBeforeReplacingAnArchive) {
  const std::wstring folder = work_ + L"\\data";
  writeGameData(folder);
  const std::wstring output = work_ + L"\\data.pak";
  // Written with "\n" alone, because answer() takes the carriage returns out of the text it reads.
  const std::wstring question =
      windowsIsJapanese() ? output + L" はすでにあります。\n\n" + folder + L" から作る新しいアーカイブで置き換えますか?"
                          : output + L" already exists.\n\nReplace it with a new archive of " + folder + L"?";
  struct Case {
    int button;
    bool replaced;
  };
  for (const Case& c : {Case{IDNO, false}, Case{IDYES, true}}) {
    SCOPED_TRACE(c.button);
    // Written anew in each round, so that both answers meet the same old archive.
    writeFile(output, "the old archive");
    PakwProcess process(pakwProgram(), quoted(folder), work_);
    ASSERT_TRUE(findWindow(process));
    EXPECT_EQ(answer(process, expected().packTitle, c.button), question);
    if (c.replaced) {
      // The summary has the same caption as the question. That works because answer() returned
      // only when the question was gone.
      answer(process, expected().packTitle, IDOK);
      EXPECT_EQ(toolVerify(output), 0);
      EXPECT_TRUE(waitForRows(37));
    } else {
      // Nothing more happens.
      Sleep(500);
      EXPECT_TRUE(pakw_test::dialogsOf(process.id()).empty());
      EXPECT_EQ(readFile(output), "the old archive");
    }
    closeAndWait(process);
  }
}

TEST_F(PakwTest, CancelLeavesNothingBehind) {
  const std::wstring folder = work_ + L"\\data";
  // 40 files of 3 blocks each; every compressed block waits 400 ms.
  for (int i = 0; i < 40; ++i) writeFile(folder + L"\\file" + std::to_wstring(i) + L".txt", textOf(i + 1, 300000));
  const std::wstring output = work_ + L"\\data.pak";
  struct Case {
    bool existing;
  };
  for (const Case& c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.existing);
    if (c.existing) writeFile(output, "the old archive");
    // The delay slows packing enough to be caught in progress: 40 files of 3 blocks are 120
    // blocks, which take 48 seconds one after another.
    PakwProcess process(pakwProgram(), quoted(folder), work_, {{L"PAKW_TEST_BLOCK_DELAY_MS", L"400"}});
    ASSERT_TRUE(findWindow(process));
    if (c.existing) answer(process, expected().packTitle, IDYES);
    HWND progress = pakw_test::waitForDialog(process.id(), expected().packing, kTimeout);
    ASSERT_NE(progress, nullptr);
    // Lets the work begin before it is cancelled. The pause is shorter than the 400 ms that a
    // single block waits.
    Sleep(300);
    pakw_test::press(progress, IDCANCEL);
    EXPECT_EQ(answer(process, expected().packTitle, IDOK), expected().cancelled);
    // The folder holds what it held: no archive, no temporary file.
    std::vector<std::wstring> left = pakw_test::folderNames(work_);
    // The work folder holds nothing but the source folder and, in the second case, the old
    // archive. A partly written file under whatever name would show up as an extra one.
    std::vector<std::wstring> before = {L"data"};
    if (c.existing) before = {L"data", L"data.pak"};
    EXPECT_EQ(left, before);
    if (c.existing) {
      // The old archive must keep its contents too, so a cancelled replacement may not have
      // touched it.
      EXPECT_EQ(readFile(output), "the old archive");
    }
    closeAndWait(process);
  }
}

TEST_F(PakwTest, SaysWhyAFolderIsNotPacked) {
  const std::wstring folder = work_ + L"\\empty";
  // The folder exists but holds no files, so pakw accepts it as a folder to pack and the refusal
  // comes from the packing itself.
  makeFolders(folder);
  PakwProcess process(pakwProgram(), quoted(folder), work_);
  ASSERT_TRUE(findWindow(process));
  HWND dialog = pakw_test::waitForDialog(process.id(), expected().packTitle, kTimeout);
  ASSERT_NE(dialog, nullptr);
  const std::wstring output = work_ + L"\\empty.pak";
  EXPECT_EQ(pakw_test::itemText(dialog, 1030),
            windowsIsJapanese() ? output + L" は作成されませんでした。" : output + L" was not written.");
  // The library's own line, the same in both languages; only the headline above it is translated.
  EXPECT_EQ(pakw_test::itemText(dialog, 1031), L"pak: no files to pack; nothing written\r\n");
  pakw_test::press(dialog, IDOK);
  EXPECT_FALSE(exists(output));
  closeAndWait(process);
}

}  // namespace
