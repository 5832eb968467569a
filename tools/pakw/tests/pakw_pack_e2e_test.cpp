// pakw.exe started as a person starts it (an archive or a folder on its
// command line, as Explorer passes one dropped on its icon) and driven
// through its window from this process: what its list view, menus, status
// bar and dialogs show is read back as a person sees it (wide calls, the
// list view's text read in pakw's own memory).
//
// A folder: packed as pak create packs it, with the options chosen, the
// replace question, cancel and refusals; a game folder checked.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/pak/ops/archive_reader.h"
#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

// The caption of the dialog that asks where File > Pack folder writes.
std::wstring kSaveAs() { return windowsIsJapanese() ? L"アーカイブの保存先" : L"Save the archive as"; }

TEST_F(PakwTest, ChecksAGameFolderAsPakCheckDoes) {
  // A sound folder, and one whose patch hides an entry under a folder.
  writeGameData(work_ + L"\\data");
  const std::wstring good = work_ + L"\\good";
  makeFolders(good);
  ASSERT_EQ(packWithTool(work_ + L"\\data", good + L"\\data.pak"), 0);
  const std::wstring bad = work_ + L"\\bad";
  makeFolders(bad);
  ASSERT_EQ(packWithTool(work_ + L"\\data", bad + L"\\data.pak"), 0);
  writeFile(work_ + L"\\patch\\readme.txt\\inner.txt", "hides readme.txt");
  ASSERT_EQ(packWithTool(work_ + L"\\patch", bad + L"\\0patch.pak"), 0);

  for (const std::wstring& folder : {good, bad}) {
    SCOPED_TRACE(pakw_test::utf8(folder));
    std::string said;
    const int code = toolCheck(folder, said);
    EXPECT_EQ(code, folder == good ? 0 : 1);
    PakwProcess process(pakwProgram(), L"", work_);
    ASSERT_TRUE(findWindow(process));
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kCheck, 0), 0);
    HWND picker = pakw_test::waitForDialog(process.id(), expected().checkFolder, kTimeout);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(pakw_test::choosePath(picker, folder));
    HWND report = pakw_test::waitForDialog(process.id(), expected().checkTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    const std::wstring headline =
        code == 0 ? (windowsIsJapanese() ? folder + L" には、ランチャーから見て問題はありません。"
                                         : L"The launcher finds nothing wrong in " + folder + L".")
                  : (windowsIsJapanese() ? folder + L" には、ランチャーから見て問題があります。"
                                         : L"The launcher would meet problems in " + folder + L".");
    EXPECT_EQ(pakw_test::itemText(report, kCheckHeadline), headline);
    EXPECT_EQ(static_cast<Icon>(GetWindowLongPtrW(GetDlgItem(report, kCheckIcon), GWLP_USERDATA)),
              code == 0 ? Icon::Information : Icon::Warning);
    const std::wstring text = wide(said);
    // The archives in the launcher's order, as pak check lists them.
    const std::vector<std::vector<std::wstring>> archives = pakw_test::listRows(GetDlgItem(report, kCheckArchives), 3);
    ASSERT_EQ(archives.size(), folder == good ? 1u : 2u);
    for (size_t a = 0; a < archives.size(); ++a) {
      SCOPED_TRACE(a);
      EXPECT_NE(text.find(std::to_wstring(a + 1) + L". " + archives[a][1] + L"  " + archives[a][2] + L"\n"),
                std::wstring::npos)
          << pakw_test::utf8(text);
    }
    EXPECT_EQ(archives.front()[1], folder == good ? L"data.pak" : L"0patch.pak");
    // Every name, where it comes from; the problems first and marked, each
    // in pak check's words.
    HWND names = GetDlgItem(report, kCheckNames);
    const std::vector<std::vector<std::wstring>> rows = pakw_test::listRows(names, 3);
    size_t marked = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      const bool problem = pakw_test::rowImage(names, static_cast<int>(r)) == 0;
      if (problem) {
        EXPECT_EQ(marked, r) << "a problem after other rows";
        ++marked;
        EXPECT_NE(text.find(rows[r][2]), std::wstring::npos) << pakw_test::utf8(rows[r][2]);
      }
    }
    if (folder == good) {
      // The 37 entries, and the archive itself as a loose file.
      EXPECT_EQ(marked, 0u);
      EXPECT_EQ(rows.size(), 38u);
      for (const auto& row : rows) {
        EXPECT_EQ(row[1], row[0] == L"data.pak" ? paksText("check.source.loose_file") : L"data.pak")
            << pakw_test::utf8(row[0]);
      }
    } else {
      EXPECT_GE(marked, 1u);
      bool readme = false;
      for (size_t r = 0; r < marked; ++r) readme = readme || rows[r][0] == L"readme.txt";
      EXPECT_TRUE(readme);
    }
    // The filter, on any cell; a sort keeps the problems first.
    pakw_test::clickColumn(names, 0);
    if (marked > 0) {
      EXPECT_EQ(pakw_test::rowImage(names, 0), 0);
    }
    SendMessageW(GetDlgItem(report, kCheckFilter), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"立ち絵"));
    EXPECT_TRUE(pakw_test::waitUntil([&] { return SendMessageW(names, LVM_GETITEMCOUNT, 0, 0) == 3; }, kTimeout));
    pakw_test::press(report, IDOK);
    closeAndWait(process);
  }
  // From the command line, the same.
  PakwProcess process(pakwProgram(), L"--check " + quoted(good), work_);
  ASSERT_TRUE(findWindow(process));
  HWND report = pakw_test::waitForDialog(process.id(), expected().checkTitle, kTimeout);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(pakw_test::listRows(GetDlgItem(report, kCheckNames), 3).size(), 38u);
  pakw_test::press(report, IDOK);
  closeAndWait(process);
}

// Check runs behind the same progress dialog as extract and verify,
// counting the names it looks at; its Cancel stops it with nothing shown
// as found. (Each progress step waits 50 ms, so that a small folder lasts
// long enough to press Cancel.)
TEST_F(PakwTest, CheckCanBeCancelled) {
  writeGameData(work_ + L"\\data");
  const std::wstring folder = work_ + L"\\game";
  makeFolders(folder);
  ASSERT_EQ(packWithTool(work_ + L"\\data", folder + L"\\data.pak"), 0);
  PakwProcess process(pakwProgram(), L"--check " + quoted(folder), work_, {{L"PAKW_TEST_HOOKS", L"menu,step-delay-ms=50"}});
  HWND progress = pakw_test::waitForDialog(process.id(), windowsIsJapanese() ? L"検査中" : L"Checking", kTimeout);
  ASSERT_NE(progress, nullptr);
  const std::wstring counted = windowsIsJapanese() ? L"個の名前" : L" names";
  EXPECT_TRUE(pakw_test::waitUntil(
      [&] { return pakw_test::itemText(progress, 1012).find(counted) != std::wstring::npos; }, kTimeout))
      << pakw_test::utf8(pakw_test::itemText(progress, 1012));
  pakw_test::press(progress, IDCANCEL);
  EXPECT_EQ(answer(process, expected().checkTitle, IDOK),
            windowsIsJapanese() ? L"検査をキャンセルしました。" : L"Check cancelled.");
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  ASSERT_TRUE(findWindow(process));
  closeAndWait(process);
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
  SendDlgItemMessageW(options, 1021, CB_SETCURSEL, 1, 0);
  pakw_test::press(options, IDOK);
  EXPECT_EQ(answer(process, expected().title, IDOK), expected().optionsInvalid);
  ASSERT_TRUE(IsWindow(options));
  // Version 1, every entry compressed, level 9.
  SendDlgItemMessageW(options, 1020, CB_SETCURSEL, 1, 0);
  SendDlgItemMessageW(options, 1022, CB_SETCURSEL, 9, 0);
  pakw_test::press(options, IDOK);
  ASSERT_TRUE(pakw_test::waitUntil([&] { return !IsWindow(options); }, kTimeout));

  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40002, 0), 0);
  HWND picker = pakw_test::waitForDialog(process.id(), expected().packFolder, kTimeout);
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(pakw_test::choosePath(picker, folder));
  // Then where to write it: FOLDER.pak beside the folder, proposed.
  HWND saveAs = pakw_test::waitForDialog(process.id(), kSaveAs(), kTimeout);
  ASSERT_NE(saveAs, nullptr);
  pakw_test::press(saveAs, IDOK);
  answer(process, expected().packTitle, IDOK);

  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(folder + L".pak"), problems));
  EXPECT_EQ(reader.header().version, 1u);
  for (const pak_tool::IndexEntry& entry : reader.entries()) EXPECT_TRUE(entry.compressed()) << entry.name;
  EXPECT_EQ(toolVerify(folder + L".pak"), 0);
  closeAndWait(process);

  // Remembered: started again, pakw offers the options chosen.
  {
    PakwProcess again(pakwProgram(), L"", work_);
    ASSERT_TRUE(findWindow(again));
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kPackOptions, 0), 0);
    HWND shown = pakw_test::waitForDialog(again.id(), expected().optionsTitle, kTimeout);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(SendDlgItemMessageW(shown, 1020, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(shown, 1021, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendDlgItemMessageW(shown, 1022, CB_GETCURSEL, 0, 0), 9);
    pakw_test::press(shown, IDCANCEL);
    closeAndWait(again);
  }
  // pak create's defaults again for the tests after this one.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\OCGame\\pakw", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    for (const wchar_t* name : {L"PackVersion", L"PackCompression", L"PackLevel"}) RegDeleteValueW(key, name);
    RegCloseKey(key);
  }
}

// ---- Packing a folder ------------------------------------------------------------

TEST_F(PakwTest, PacksAFolderAsPakCreateDoes) {
  const std::wstring folder = work_ + L"\\素材";
  writeGameData(folder);
  const std::wstring reference = work_ + L"\\reference.pak";
  ASSERT_EQ(packWithTool(folder, reference), 0);

  PakwProcess process(pakwProgram(), quoted(folder), work_);
  ASSERT_TRUE(findWindow(process));
  const std::wstring summary = answer(process, expected().packTitle, IDOK);
  const std::wstring output = work_ + L"\\素材.pak";
  const std::wstring firstLine = windowsIsJapanese() ? output + L" を作成しました。" : output + L" written.";
  EXPECT_EQ(summary.substr(0, summary.find(L'\n')), firstLine) << pakw_test::utf8(summary);
  EXPECT_NE(summary.find(windowsIsJapanese() ? L"項目数: 37" : L"Entries: 37"), std::wstring::npos);

  EXPECT_EQ(toolListing(output), toolListing(reference));
  EXPECT_EQ(toolVerify(output), 0);
  // The new archive is then shown.
  EXPECT_TRUE(waitForRows(kGameDataFiles));
  EXPECT_EQ(pakw_test::windowText(window_), L"素材.pak - " + expected().title);
  closeAndWait(process);
}

TEST_F(PakwTest, TakesWhatIsDroppedOnTheWindow) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  writeFile(work_ + L"\\more\\one.txt", "one");
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  // An archive is opened.
  ASSERT_TRUE(pakw_test::dropPath(window_, archive));
  EXPECT_TRUE(waitForRows(kGameDataFiles));
  EXPECT_EQ(pakw_test::windowText(window_), L"data.pak - " + expected().title);
  // A folder is packed beside itself, and then shown.
  ASSERT_TRUE(pakw_test::dropPath(window_, work_ + L"\\more"));
  answer(process, expected().packTitle, IDOK);
  EXPECT_TRUE(waitForRows(1));
  EXPECT_EQ(toolVerify(work_ + L"\\more.pak"), 0);
  closeAndWait(process);
}

// Several dropped at once: every folder packed in turn, one archive shown
// and the others named, none left out in silence.
TEST_F(PakwTest, TakesEverythingDroppedAtOnce) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  const std::wstring other = work_ + L"\\other.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", other), 0);
  writeFile(work_ + L"\\one\\a.txt", "one");
  writeFile(work_ + L"\\two\\b.txt", "two");
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  ASSERT_TRUE(pakw_test::dropPaths(window_, {work_ + L"\\one", archive, work_ + L"\\two", other}));
  EXPECT_EQ(answer(process, expected().title, IDOK),
            windowsIsJapanese() ? L"表示できるアーカイブは一度に一つです。data.pak を表示しています。開かなかったもの: \n" + other
                                : L"Only one archive is shown at a time: data.pak is shown. Not opened: \n" + other);
  // Each folder's pack says it is done; then the archive is shown.
  answer(process, expected().packTitle, IDOK);
  answer(process, expected().packTitle, IDOK);
  EXPECT_TRUE(pakw_test::waitUntil(
      [&] { return pakw_test::windowText(window_) == L"data.pak - " + expected().title; }, kTimeout));
  EXPECT_TRUE(waitForRows(kGameDataFiles));
  EXPECT_EQ(toolVerify(work_ + L"\\one.pak"), 0);
  EXPECT_EQ(toolVerify(work_ + L"\\two.pak"), 0);
  closeAndWait(process);
}

// Files that add up to more than an archive holds: told before a byte is
// read (sparse files cost no disk), not at the limit after 2 GiB of work.
TEST_F(PakwTest, TellsBeforePackingThatAFolderIsTooLarge) {
  const std::wstring folder = work_ + L"\\big";
  writeFile(folder + L"\\small.txt", "small");
  // Two of 1.5 GiB: each alone fits (a file of 2 GiB or more pak create
  // refuses at once by itself).
  for (const wchar_t* name : {L"\\huge1.bin", L"\\huge2.bin"}) {
    HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 3LL << 29;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
  }
  PakwProcess process(pakwProgram(), quoted(folder), work_);
  ASSERT_TRUE(findWindow(process));
  const std::wstring total = grouped((3ULL << 30) + 5);
  EXPECT_EQ(answer(process, expected().packTitle, IDNO),
            windowsIsJapanese()
                ? folder + L" のファイルは合わせて " + total +
                      L" バイトあり、圧縮で小さくならなければアーカイブに入る大きさ (2 GiB) を超えます。入らなければ何も書き込まずに止まります。\n\nパックしますか?"
                : L"The files of " + folder + L" add up to " + total +
                      L" bytes: more than an archive can hold (2 GiB) unless compression makes them smaller. Packing "
                      L"stops with nothing written if it does not.\n\nPack anyway?");
  // Nothing more is said, nothing is written.
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  Sleep(300);
  EXPECT_TRUE(pakw_test::dialogsOf(process.id()).empty());
  EXPECT_EQ(pakw_test::folderNames(work_), std::vector<std::wstring>{L"big"});
  closeAndWait(process);
}

// From the menu the archive's name and place can be chosen: the pack goes
// there, as pak create OUTPUT -C FOLDER . writes it.
TEST_F(PakwTest, PacksIntoTheArchiveChosen) {
  const std::wstring folder = work_ + L"\\data";
  writeGameData(folder);
  makeFolders(work_ + L"\\out");
  const std::wstring output = work_ + L"\\out\\ゲーム.pak";
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40002, 0), 0);
  HWND picker = pakw_test::waitForDialog(process.id(), expected().packFolder, kTimeout);
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(pakw_test::choosePath(picker, folder));
  HWND saveAs = pakw_test::waitForDialog(process.id(), kSaveAs(), kTimeout);
  ASSERT_NE(saveAs, nullptr);
  ASSERT_TRUE(pakw_test::choosePath(saveAs, output));
  answer(process, expected().packTitle, IDOK);
  EXPECT_TRUE(waitForRows(kGameDataFiles));
  EXPECT_EQ(toolVerify(output), 0);
  EXPECT_FALSE(exists(folder + L".pak"));
  ASSERT_EQ(packWithTool(folder, work_ + L"\\by pak.pak"), 0);
  EXPECT_EQ(readFile(output), readFile(work_ + L"\\by pak.pak"));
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
  EXPECT_FALSE(exists(L"C:\\.pak"));
}

TEST_F(PakwTest, AsksBeforeReplacingAnArchive) {
  const std::wstring folder = work_ + L"\\data";
  writeGameData(folder);
  const std::wstring output = work_ + L"\\data.pak";
  const std::wstring question =
      windowsIsJapanese() ? output + L" はすでにあります。\n\n" + folder + L" から作る新しいアーカイブで置き換えますか?"
                          : output + L" already exists.\n\nReplace it with a new archive of " + folder + L"?";
  struct Case {
    int button;
    bool replaced;
  };
  for (const Case& c : {Case{IDNO, false}, Case{IDYES, true}}) {
    SCOPED_TRACE(c.button);
    writeFile(output, "the old archive");
    PakwProcess process(pakwProgram(), quoted(folder), work_);
    ASSERT_TRUE(findWindow(process));
    EXPECT_EQ(answer(process, expected().packTitle, c.button), question);
    if (c.replaced) {
      answer(process, expected().packTitle, IDOK);
      EXPECT_EQ(toolVerify(output), 0);
      EXPECT_TRUE(waitForRows(kGameDataFiles));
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
  // 40 files of 300 000 bytes, 3 blocks each: text that compresses, or
  // noise that auto stores plainly. Each block read waits 400 ms.
  struct Case {
    const char* name;
    bool existing;
    bool plain;
  };
  const Case cases[] = {{"new", false, false}, {"existing", true, false}, {"stored plainly", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring folder = work_ + L"\\data";
    for (int i = 0; i < 40; ++i) {
      writeFile(folder + L"\\file" + std::to_wstring(i) + L".txt", c.plain ? noiseOf(i + 1, 300000) : textOf(i + 1, 300000));
    }
    const std::wstring output = work_ + L"\\data.pak";
    if (c.existing) writeFile(output, "the old archive");
    PakwProcess process(pakwProgram(), quoted(folder), work_, {{L"PAKW_TEST_HOOKS", L"menu,step-delay-ms=400"}});
    ASSERT_TRUE(findWindow(process));
    if (c.existing) answer(process, expected().packTitle, IDYES);
    HWND progress = pakw_test::waitForDialog(process.id(), expected().packing, kTimeout);
    ASSERT_NE(progress, nullptr);
    // The file being packed is shown under the figures.
    EXPECT_TRUE(pakw_test::waitUntil(
        [&] { return pakw_test::itemText(progress, kProgressItem).find(L"file") != std::wstring::npos; }, kTimeout))
        << pakw_test::utf8(pakw_test::itemText(progress, kProgressItem));
    pakw_test::press(progress, IDCANCEL);
    EXPECT_EQ(answer(process, expected().packTitle, IDOK), expected().cancelled);
    // The folder holds what it held: no archive, no temporary file.
    std::vector<std::wstring> left = pakw_test::folderNames(work_);
    std::vector<std::wstring> before = {L"data"};
    if (c.existing) before = {L"data", L"data.pak"};
    EXPECT_EQ(left, before);
    if (c.existing) {
      EXPECT_EQ(readFile(output), "the old archive");
      DeleteFileW(output.c_str());
    }
    closeAndWait(process);
  }
}

TEST_F(PakwTest, SaysWhyAFolderIsNotPacked) {
  const std::wstring folder = work_ + L"\\empty";
  makeFolders(folder);
  PakwProcess process(pakwProgram(), quoted(folder), work_);
  ASSERT_TRUE(findWindow(process));
  HWND dialog = pakw_test::waitForDialog(process.id(), expected().packTitle, kTimeout);
  ASSERT_NE(dialog, nullptr);
  const std::wstring output = work_ + L"\\empty.pak";
  EXPECT_EQ(pakw_test::itemText(dialog, 1030),
            windowsIsJapanese() ? output + L" は作成されませんでした。" : output + L" was not written.");
  // pak's own sentence, in the window's language.
  EXPECT_EQ(pakw_test::itemText(dialog, 1031), paksText("create.no_files") + L"\r\n");
  pakw_test::press(dialog, IDOK);
  EXPECT_FALSE(exists(output));
  closeAndWait(process);
}

// A file another program holds open without sharing: the system's reason
// in the window's language (in Japanese the catalogue's words for this
// common code, in English the system's own), not English inside a
// Japanese sentence, and its sentence ends once.
TEST_F(PakwTest, SaysTheSystemsReasonInTheWindowsLanguage) {
  const std::wstring folder = work_ + L"\\data";
  writeFile(folder + L"\\free.txt", "free");
  writeFile(folder + L"\\locked.txt", "locked");
  HANDLE locked = CreateFileW((folder + L"\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  PakwProcess process(pakwProgram(), quoted(folder), work_);
  ASSERT_TRUE(findWindow(process));
  HWND dialog = pakw_test::waitForDialog(process.id(), expected().packTitle, kTimeout);
  ASSERT_NE(dialog, nullptr);
  const std::wstring details = pakw_test::itemText(dialog, kDetails);
  std::wstring said = paksText("system.win32.sharing_violation");
  if (!windowsIsJapanese()) {
    wchar_t reason[256];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        ERROR_SHARING_VIOLATION, expected().language, reason, 256, nullptr);
    ASSERT_GT(length, 0u);
    said.assign(reason, length);
    while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r')) said.pop_back();
  }
  EXPECT_NE(details.find(L"locked.txt: " + said), std::wstring::npos) << pakw_test::utf8(details);
  EXPECT_EQ(details.find(L"\u3002\u3002"), std::wstring::npos) << pakw_test::utf8(details);
  EXPECT_EQ(details.find(L".\u3002"), std::wstring::npos) << pakw_test::utf8(details);
  pakw_test::press(dialog, IDOK);
  CloseHandle(locked);
  closeAndWait(process);
}

}  // namespace
}  // namespace pakw_e2e
