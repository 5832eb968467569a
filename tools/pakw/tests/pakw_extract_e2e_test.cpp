// pakw.exe extracting where files are already, from an archive that is
// cut short or has a damaged entry, and from the command line beside the
// archive (`pakw --extract`): what it asks, what it writes, and how its
// report says it.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/pak/cli/commands.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

class PakwExtractTest : public PakwTest {
 protected:
  // Opens `archive`, chooses Extract all and `into` in the picker.
  bool extractAll(PakwProcess& process, const std::wstring& into, size_t rows) {
    if (!findWindow(process) || !waitForRows(rows)) return false;
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kExtractAll, 0), 0);
    HWND picker = pakw_test::waitForDialog(process.id(), expected().extractTo, kTimeout);
    return picker != nullptr && pakw_test::choosePath(picker, into);
  }
};

// Files in the way are asked about once, before anything is written: Yes
// replaces them, No keeps them and writes the others (as pak extract
// --keep), Cancel writes nothing.
TEST_F(PakwExtractTest, AsksBeforeReplacingFiles) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  struct Case {
    const char* name;
    int button;
    std::string readme;   // out\readme.txt afterwards
    bool othersWritten;   // out\movie.bin
    std::wstring english;  // the report's headline (out: the folder)
    std::wstring japanese;
  };
  const std::wstring out = work_ + L"\\out";
  const Case cases[] = {
      {"yes", IDYES, "read me\r\n", true, L"37 entries extracted to " + out + L".",
       L"37 個の項目を " + out + L" に展開しました。"},
      {"no", IDNO, "my edits", true, L"35 entries extracted to " + out + L"; 2 files that were there were kept.",
       L"35 個の項目を " + out + L" に展開しました。すでにあった 2 個のファイルはそのままにしました。"},
      {"cancel", IDCANCEL, "my edits", false, L"Cancelled: 0 entries had been extracted to " + out + L".",
       L"キャンセルしました。それまでに 0 個の項目を " + out + L" に展開しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeTree(out);
    writeFile(out + L"\\readme.txt", "my edits");
    writeFile(out + L"\\script\\start.txt", "my start");
    PakwProcess process(pakwProgram(), quoted(archive), work_);
    ASSERT_TRUE(extractAll(process, out, 37));
    HWND question = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(question, nullptr);
    const std::wstring asked = pakw_test::itemText(question, 0xFFFF);
    EXPECT_NE(asked.find(out + L"\\readme.txt\n"), std::wstring::npos) << pakw_test::utf8(asked);
    EXPECT_NE(asked.find(out + L"\\script\\start.txt\n"), std::wstring::npos) << pakw_test::utf8(asked);
    EXPECT_NE(asked.find(windowsIsJapanese() ? L"すでに 2 個のファイルがあります" : L"2 files are already in"),
              std::wstring::npos)
        << pakw_test::utf8(asked);
    ASSERT_TRUE(pakw_test::press(question, c.button));
    HWND report = nullptr;
    ASSERT_TRUE(pakw_test::waitUntil(
        [&] {
          report = pakw_test::waitForDialog(process.id(), expected().extractTitle, 200);
          return report != nullptr && report != question && GetDlgItem(report, kHeadline) != nullptr;
        },
        kTimeout));
    EXPECT_EQ(pakw_test::itemText(report, kHeadline), windowsIsJapanese() ? c.japanese : c.english);
    pakw_test::press(report, IDOK);
    EXPECT_EQ(readFile(out + L"\\readme.txt"), c.readme);
    EXPECT_EQ(exists(out + L"\\movie.bin"), c.othersWritten);
    closeAndWait(process);
  }
}

// A cut archive: its index reads, the data of its last entries lies past
// the end. It opens with a warning naming them, and Extract all writes the
// entries it can read. A damaged compressed entry: the others are written,
// and the headline says one was not, beside a warning sign.
TEST_F(PakwExtractTest, WritesWhatItCanOfADamagedArchive) {
  writeGameData(work_ + L"\\data");
  const std::wstring good = work_ + L"\\good.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", good), 0);
  const std::string bytes = readFile(good);
  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(good), problems));
  // Cut in the middle of the data of entry 34 (画像\立ち絵1.txt): 34, 35 and
  // 36 cannot be read.
  const pak_tool::IndexEntry& cutAt = reader.entries()[34];
  const std::wstring cut = work_ + L"\\cut.pak";
  writeFile(cut, bytes.substr(0, static_cast<size_t>(cutAt.position + cutAt.storedSize / 2)));
  std::string changed = bytes;
  const pak_tool::IndexEntry& last = reader.entries()[29];
  ASSERT_TRUE(last.compressed());
  changed[static_cast<size_t>(last.position + last.storedSize / 2)] ^= 0x55;
  const std::wstring bad = work_ + L"\\bad.pak";
  writeFile(bad, changed);

  {
    SCOPED_TRACE("cut");
    PakwProcess process(pakwProgram(), quoted(cut), work_);
    ASSERT_TRUE(findWindow(process));
    HWND warning = pakw_test::waitForDialog(process.id(), expected().title, kTimeout);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(pakw_test::itemText(warning, kHeadline),
              windowsIsJapanese() ? L"cut.pak: 3 個の項目は読めません (下に一覧があります)。ほかの項目は展開できます。"
                                  : L"cut.pak: 3 entries cannot be read (listed below); the others can be extracted.");
    EXPECT_EQ(reportIcon(warning), Icon::Warning);
    const std::wstring listed = withoutCarriageReturns(pakw_test::itemText(warning, kDetails));
    EXPECT_EQ(listed.find(L"画像\\立ち絵1.txt: "), 0u) << pakw_test::utf8(listed);
    EXPECT_NE(listed.find(L"画像\\立ち絵3.txt: "), std::wstring::npos) << pakw_test::utf8(listed);
    pakw_test::press(warning, IDOK);
    const std::wstring out = work_ + L"\\cut";
    makeFolders(out);
    ASSERT_TRUE(extractAll(process, out, 37));
    HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(pakw_test::itemText(report, kHeadline),
              windowsIsJapanese()
                  ? L"34 個の項目を " + out + L" に展開しましたが、3 個は展開できませんでした。詳しくは下をご覧ください。"
                  : L"34 entries extracted to " + out + L", but 3 could not be: see below.");
    EXPECT_EQ(reportIcon(report), Icon::Warning);
    pakw_test::press(report, IDOK);
    EXPECT_EQ(pakw_test::folderNames(out),
              (std::vector<std::wstring>{L"image", L"movie.bin", L"readme.txt", L"script"}));
    EXPECT_EQ(readFile(out + L"\\readme.txt"), "read me\r\n");
    closeAndWait(process);
  }
  {
    SCOPED_TRACE("bad");
    PakwProcess process(pakwProgram(), quoted(bad), work_);
    const std::wstring out = work_ + L"\\bad";
    makeFolders(out);
    ASSERT_TRUE(extractAll(process, out, 37));
    HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(pakw_test::itemText(report, kHeadline),
              windowsIsJapanese()
                  ? L"36 個の項目を " + out + L" に展開しましたが、1 個は展開できませんでした。詳しくは下をご覧ください。"
                  : L"36 entries extracted to " + out + L", but 1 could not be: see below.");
    EXPECT_EQ(reportIcon(report), Icon::Warning);
    pakw_test::press(report, IDOK);
    EXPECT_FALSE(exists(out + L"\\" + wideFrom932(last.name)));
    EXPECT_TRUE(exists(out + L"\\" + wideFrom932(reader.entries()[28].name)));
    closeAndWait(process);
  }
}

// `pakw --extract ARCHIVE`: the folder named after the archive beside it,
// the same tree as pak extract makes; run again, it asks before it
// replaces what is there.
TEST_F(PakwExtractTest, ExtractsBesideTheArchiveFromTheCommandLine) {
  writeGameData(work_ + L"\\data");
  const std::wstring archive = work_ + L"\\ゲーム データ.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  ASSERT_EQ(extractWithTool(archive, work_ + L"\\by pak"), 0);
  const std::wstring beside = work_ + L"\\ゲーム データ";
  {
    PakwProcess process(pakwProgram(), L"--extract " + quoted(archive), work_);
    ASSERT_TRUE(findWindow(process));
    HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(pakw_test::itemText(report, kHeadline), windowsIsJapanese()
                                                          ? L"37 個の項目を " + beside + L" に展開しました。"
                                                          : L"37 entries extracted to " + beside + L".");
    pakw_test::press(report, IDOK);
    closeAndWait(process);
  }
  EXPECT_EQ(fileTree(beside), fileTree(work_ + L"\\by pak"));
  writeFile(beside + L"\\readme.txt", "my edits");
  {
    PakwProcess process(pakwProgram(), L"--extract " + quoted(archive), work_);
    ASSERT_TRUE(findWindow(process));
    HWND question = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(question, nullptr);
    ASSERT_NE(GetDlgItem(question, 0xFFFF), nullptr);  // the question, not a report
    pakw_test::press(question, IDCANCEL);
    HWND report = nullptr;
    ASSERT_TRUE(pakw_test::waitUntil(
        [&] {
          report = pakw_test::waitForDialog(process.id(), expected().extractTitle, 200);
          return report != nullptr && GetDlgItem(report, kHeadline) != nullptr;
        },
        kTimeout));
    pakw_test::press(report, IDOK);
    closeAndWait(process);
  }
  EXPECT_EQ(readFile(beside + L"\\readme.txt"), "my edits");

  // As the guide has it typed, in the archive's folder.
  const std::wstring typed = work_ + L"\\typed";
  makeFolders(typed);
  ASSERT_EQ(packWithTool(work_ + L"\\data", typed + L"\\data.pak"), 0);
  {
    PakwProcess process(pakwProgram(), L"--extract data.pak", typed);
    ASSERT_TRUE(findWindow(process));
    HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(pakw_test::itemText(report, kHeadline),
              windowsIsJapanese() ? L"37 個の項目を data に展開しました。" : L"37 entries extracted to data.");
    pakw_test::press(report, IDOK);
    closeAndWait(process);
  }
  EXPECT_EQ(fileTree(typed + L"\\data"), fileTree(work_ + L"\\by pak"));
}

// Extract and verify run behind the same progress dialog as a pack, whose
// Cancel stops them: an extract keeps the files written whole before it
// and leaves no part of one; the report says so. (Each progress step waits
// 50 ms, so that 37 small entries last long enough to press Cancel; the
// entries are written ahead of the steps, so how many are there by then
// is not told.)
TEST_F(PakwExtractTest, ExtractAndVerifyCanBeCancelled) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  const std::wstring out = work_ + L"\\out";
  makeFolders(out);
  PakwProcess process(pakwProgram(), quoted(archive), work_, {{L"PAKW_TEST_HOOKS", L"menu,step-delay-ms=50"}});
  ASSERT_TRUE(extractAll(process, out, 37));
  HWND progress = pakw_test::waitForDialog(process.id(), windowsIsJapanese() ? L"展開中" : L"Extracting", kTimeout);
  ASSERT_NE(progress, nullptr);
  pakw_test::press(progress, IDCANCEL);
  HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
  ASSERT_NE(report, nullptr);
  const std::wstring headline = pakw_test::itemText(report, kHeadline);
  EXPECT_EQ(headline.find(windowsIsJapanese() ? L"キャンセルしました。" : L"Cancelled: "), 0u) << pakw_test::utf8(headline);
  pakw_test::press(report, IDOK);
  // Every file there whole (no temporary file, no part of one).
  const std::vector<std::pair<std::wstring, std::string>> written = fileTree(out);
  EXPECT_LE(written.size(), 37u);
  for (const auto& [name, bytes] : written) {
    EXPECT_EQ(bytes, readFile(work_ + L"\\data\\" + name)) << pakw_test::utf8(name);
  }

  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40012, 0), 0);
  progress = pakw_test::waitForDialog(process.id(), windowsIsJapanese() ? L"検証中" : L"Verifying", kTimeout);
  ASSERT_NE(progress, nullptr);
  pakw_test::press(progress, IDCANCEL);
  EXPECT_EQ(answer(process, expected().verifyTitle, IDOK),
            windowsIsJapanese() ? L"検証をキャンセルしました。" : L"Verification cancelled.");
  closeAndWait(process);
}

// The folder picker opens at the archive's own folder: a name typed there
// alone is a folder beside the archive.
TEST_F(PakwExtractTest, ThePickerStartsAtTheArchivesFolder) {
  writeGameData(work_ + L"\\data");
  const std::wstring place = work_ + L"\\ゲーム";
  makeFolders(place + L"\\beside");
  const std::wstring archive = place + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(extractAll(process, L"beside", 37));
  HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
  ASSERT_NE(report, nullptr);
  const std::wstring beside = place + L"\\beside";
  EXPECT_EQ(pakw_test::itemText(report, kHeadline), windowsIsJapanese()
                                                        ? L"37 個の項目を " + beside + L" に展開しました。"
                                                        : L"37 entries extracted to " + beside + L".");
  pakw_test::press(report, IDOK);
  EXPECT_EQ(readFile(beside + L"\\readme.txt"), "read me\r\n");
  closeAndWait(process);
}

// A double-click opens the entry with the program Windows has for its
// kind: here a command of the test's own, registered for .pakwtest, that
// copies the file it is given (under HKEY_LOCAL_MACHINE: Wine's
// HKEY_CLASSES_ROOT does not take in the user's classes). A kind no
// program opens is said so.
TEST_F(PakwExtractTest, ADoubleClickOpensTheEntry) {
  HANDLE lock = CreateMutexW(nullptr, FALSE, L"OCGamePakwAssociationTest");
  ASSERT_NE(lock, nullptr);
  WaitForSingleObject(lock, 60000);
  const std::wstring seen = work_ + L"\\seen.txt";
  const std::wstring command = L"\"C:\\windows\\system32\\cmd.exe\" /c copy \"%1\" \"" + seen + L"\"";
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.pakwtest", nullptr, REG_SZ, L"OCGame.PakwTestFile",
                  sizeof(L"OCGame.PakwTestFile"));
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\OCGame.PakwTestFile\\shell\\open\\command", nullptr,
                  REG_SZ, command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  writeFile(work_ + L"\\data\\画像\\メモ.pakwtest", "opened by its program");
  writeFile(work_ + L"\\data\\odd.nothingopensthis", "no program");
  const std::wstring archive = work_ + L"\\data.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", archive), 0);
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(findWindow(process));
  ASSERT_TRUE(waitForRows(2));
  // In index order: odd.nothingopensthis, 画像\メモ.pakwtest.
  ASSERT_TRUE(pakw_test::doubleClickRow(list_, 1));
  EXPECT_TRUE(pakw_test::waitUntil([&] { return readFile(seen) == "opened by its program"; }, kTimeout));
  ASSERT_TRUE(pakw_test::doubleClickRow(list_, 0));
  EXPECT_EQ(answer(process, expected().title, IDOK),
            windowsIsJapanese()
                ? L"このコンピューターには odd.nothingopensthis のようなファイルを開くプログラムがありません。展開してから開いてください。"
                : L"No program opens files like odd.nothingopensthis on this computer. Extract it and open it from there.");
  closeAndWait(process);
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.pakwtest");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\OCGame.PakwTestFile");
  ReleaseMutex(lock);
  CloseHandle(lock);
}

}  // namespace
}  // namespace pakw_e2e
