// pakw.exe started as a person starts it (an archive or a folder on its
// command line, as Explorer passes one dropped on its icon) and driven
// through its window from this process: what its list view, menus, status
// bar and dialogs show is read back as a person sees it (wide calls, the
// list view's text read in pakw's own memory).
//
// An archive: its entries, their order, its folders, what cannot be read,
// verify and extract.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

// A name with each run of digits written out to ten places: in ordinal
// order these sort as Explorer sorts the names ("bg2" before "bg10").
std::wstring naturalKey(const std::wstring& name) {
  std::wstring key;
  for (size_t i = 0; i < name.size();) {
    if (name[i] < L'0' || name[i] > L'9') {
      key += name[i++];
      continue;
    }
    size_t end = i;
    while (end < name.size() && name[end] >= L'0' && name[end] <= L'9') ++end;
    key += std::wstring(10 - (end - i), L'0') + name.substr(i, end - i);
    i = end;
  }
  return key;
}

// ---- An archive ------------------------------------------------------------------

TEST_F(PakwTest, ShowsEveryEntryOfAnArchive) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());

  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(findWindow(process));
  ASSERT_TRUE(waitForRows(kGameDataFiles));

  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(archive), problems));
  const std::vector<std::vector<std::wstring>> rows = pakw_test::listRows(list_, 4);
  ASSERT_EQ(rows.size(), 37u);
  // In index order until a column is chosen.
  for (size_t i = 0; i < rows.size(); ++i) {
    const pak_tool::IndexEntry& entry = reader.entries()[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i][0], wideFrom932(entry.name));
    EXPECT_EQ(rows[i][1], grouped(entry.fields.size));
    EXPECT_EQ(rows[i][2], grouped(entry.storedSize));
    EXPECT_EQ(rows[i][3], entry.compressed() ? expected().compressed : expected().stored);
  }
  EXPECT_NE(std::find_if(rows.begin(), rows.end(), [](const std::vector<std::wstring>& row) {
              return row[0] == L"画像\\立ち絵1.txt";
            }), rows.end());
  EXPECT_EQ(pakw_test::windowText(window_), L"data.pak - " + expected().title);
  EXPECT_EQ(pakw_test::columnTitles(list_), expected().columns);
  EXPECT_EQ(pakw_test::statusText(status_).compare(0, expected().entries.size(), expected().entries), 0)
      << pakw_test::utf8(pakw_test::statusText(status_));
  closeAndWait(process);
}


TEST_F(PakwTest, OpensTheArchiveChosenFromTheMenu) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
  // The file picker, under the system's own caption.
  HWND picker = nullptr;
  ASSERT_TRUE(pakw_test::waitUntil(
      [&] {
        const std::vector<HWND> dialogs = pakw_test::dialogsOf(process.id());
        picker = dialogs.empty() ? nullptr : dialogs.front();
        return picker != nullptr;
      },
      kTimeout));
  ASSERT_TRUE(pakw_test::choosePath(picker, archive));
  EXPECT_TRUE(waitForRows(kGameDataFiles));
  EXPECT_EQ(pakw_test::windowText(window_), L"data.pak - " + expected().title);
  closeAndWait(process);
}

TEST_F(PakwTest, SortsByTheColumnClicked) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(showsGameData(process));

  struct Click {
    int column;
    bool ascending;
  };
  // A second click on a column turns its order.
  const Click clicks[] = {{1, true}, {1, false}, {2, true}, {0, true}, {0, false}};
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.column);
    ASSERT_TRUE(pakw_test::clickColumn(list_, click.column));
    const std::vector<std::vector<std::wstring>> rows = pakw_test::listRows(list_, 4);
    ASSERT_EQ(rows.size(), 37u);
    for (size_t i = 1; i < rows.size(); ++i) {
      const std::wstring& a = rows[i - 1][click.column];
      const std::wstring& b = rows[i][click.column];
      const std::wstring keyA = naturalKey(a);
      const std::wstring keyB = naturalKey(b);
      const int order = click.column == 0 ? CompareStringOrdinal(keyA.c_str(), -1, keyB.c_str(), -1, TRUE) - CSTR_EQUAL
                                          : (number(a) < number(b) ? -1 : (number(a) > number(b) ? 1 : 0));
      EXPECT_TRUE(click.ascending ? order <= 0 : order >= 0)
          << pakw_test::utf8(a) << " before " << pakw_test::utf8(b);
    }
  }
  // Names as Explorer orders them: bg2 before bg10.
  ASSERT_TRUE(pakw_test::clickColumn(list_, 0));
  const std::vector<std::vector<std::wstring>> rows = pakw_test::listRows(list_, 1);
  auto at = [&](const std::wstring& name) {
    return std::find(rows.begin(), rows.end(), std::vector<std::wstring>{name}) - rows.begin();
  };
  EXPECT_EQ(at(L"image\\bg\\bg2.txt") + 1, at(L"image\\bg\\bg3.txt"));
  EXPECT_LT(at(L"image\\bg\\bg9.txt"), at(L"image\\bg\\bg10.txt"));

  // The rows chosen stay chosen, wherever the new order puts them.
  const int bg10 = static_cast<int>(at(L"image\\bg\\bg10.txt"));
  const int readme = static_cast<int>(at(L"readme.txt"));
  ASSERT_TRUE(pakw_test::selectRows(list_, {bg10, readme}));
  ASSERT_TRUE(pakw_test::clickColumn(list_, 1));
  std::vector<std::wstring> chosen;
  const std::vector<std::vector<std::wstring>> sized = pakw_test::listRows(list_, 1);
  for (int row = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       row >= 0; row = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) {
    chosen.push_back(sized[static_cast<size_t>(row)][0]);
  }
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (std::vector<std::wstring>{L"image\\bg\\bg10.txt", L"readme.txt"}));
  closeAndWait(process);
}

TEST_F(PakwTest, TellsWhatCannotBeOpened) {
  writeFile(work_ + L"\\notes.txt", "not an archive, only some text that is long enough to have a header\r\n");
  struct Case {
    std::wstring argument;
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
    HWND dialog = pakw_test::waitForDialog(process.id(), expected().title, kTimeout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(pakw_test::itemText(dialog, c.textControl), windowsIsJapanese() ? c.japanese : c.english);
    if (c.textControl == kHeadline) {
      // Said as what it is, not as a version number read from its text.
      EXPECT_EQ(pakw_test::itemText(dialog, kDetails),
                windowsIsJapanese()
                    ? L"このファイルは PAK アーカイブの始まり方 (形式バージョン 0、1、2) をしていません。PAK "
                      L"アーカイブではないか、先頭が壊れています。"
                    : L"The file does not begin as a PAK archive does (format version 0, 1 or 2): it is no PAK "
                      L"archive, or it is damaged at its start.");
      EXPECT_EQ(reportIcon(dialog), Icon::Error);
    }
    pakw_test::press(dialog, IDOK);
    // The window stays, with nothing open.
    EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
    EXPECT_EQ(pakw_test::windowText(window_), expected().title);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
    closeAndWait(process);
  }
}

TEST_F(PakwTest, ShowsWhatItCanOfADamagedIndex) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  const std::string whole = readFile(archive);
  struct Case {
    const char* name;
    uint32_t entryCount;  // in the header; the index holds 37
    size_t rows;
  };
  // Fewer: the index reads, with bytes after its last entry. More: it ends
  // before the last one; the entries read before are shown.
  const Case cases[] = {{"fewer", 36, 36}, {"more", 38, 37}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring damaged = work_ + L"\\damaged.pak";
    writeFile(damaged, pak_test::ArchiveDamage(whole).setEntryCount(c.entryCount).bytes());
    PakwProcess process(pakwProgram(), quoted(damaged), work_);
    ASSERT_TRUE(findWindow(process));
    HWND dialog = pakw_test::waitForDialog(process.id(), expected().title, kTimeout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(pakw_test::itemText(dialog, 1030), windowsIsJapanese() ? L"damaged.pak: 索引に問題があります。"
                                                                     : L"damaged.pak: the index has problems.");
    // The reader's own sentences, in pakw's language.
    pak_tool::ArchiveReader reader;
    std::vector<pak_tool::Message> problems;
    reader.open(pakw_test::utf8(damaged), problems);
    const pak_tool::Language language =
        windowsIsJapanese() ? pak_tool::Language::Japanese : pak_tool::Language::English;
    std::string said;
    for (const pak_tool::Message& problem : problems) said += pak_tool::render(language, problem) + "\r\n";
    EXPECT_EQ(pakw_test::itemText(dialog, 1031), wide(said));
    pakw_test::press(dialog, IDOK);
    EXPECT_TRUE(waitForRows(c.rows));
    EXPECT_EQ(pakw_test::windowText(window_), L"damaged.pak - " + expected().title);
    closeAndWait(process);
  }
}

TEST_F(PakwTest, VerifiesTheArchiveShown) {
  writeGameData(work_ + L"\\data");
  const std::wstring good = work_ + L"\\good.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\data", good), 0);
  // Only text that compresses: every entry has a check value.
  for (int i = 0; i < 3; ++i) writeFile(work_ + L"\\text\\t" + std::to_wstring(i) + L".txt", textOf(i, 3000));
  const std::wstring text = work_ + L"\\text.pak";
  ASSERT_EQ(packWithTool(work_ + L"\\text", text), 0);
  // The same archive with one byte of a compressed entry's data changed:
  // the index reads, the entry does not inflate to its contents.
  const std::string bytes = readFile(good);
  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(good), problems));
  const pak_tool::IndexEntry& last = reader.entries()[29];
  ASSERT_TRUE(last.compressed());
  std::string changed = bytes;
  changed[static_cast<size_t>(last.position + last.storedSize / 2)] ^= 0x55;
  const std::wstring bad = work_ + L"\\bad.pak";
  writeFile(bad, changed);
  // One byte of a plainly stored entry changed: nothing can notice it, and
  // the window says that these entries were not checked.
  const pak_tool::IndexEntry& movie = reader.entries()[30];
  ASSERT_EQ(movie.name, "movie.bin");
  ASSERT_FALSE(movie.compressed());
  changed = bytes;
  changed[static_cast<size_t>(movie.position + 100)] ^= 0x01;
  const std::wstring flipped = work_ + L"\\flipped.pak";
  writeFile(flipped, changed);

  struct Case {
    std::wstring archive;
    size_t rows;
    std::wstring english;
    std::wstring japanese;
    Icon icon;
    bool plain;  // the details say which entries were not checked
  };
  const Case cases[] = {
      {text, 3, L"text.pak passed the verification.", L"text.pak は検証に合格しました。", Icon::Information, false},
      {good, 37, L"good.pak passed the verification, but 4 entries stored plainly could not be checked.",
       L"good.pak は検証に合格しましたが、無圧縮で格納された 4 個の項目は検査できませんでした。", Icon::Warning, true},
      {flipped, 37, L"flipped.pak passed the verification, but 4 entries stored plainly could not be checked.",
       L"flipped.pak は検証に合格しましたが、無圧縮で格納された 4 個の項目は検査できませんでした。", Icon::Warning,
       true},
      {bad, 37, L"bad.pak failed the verification.", L"bad.pak の検証で問題が見つかりました。", Icon::Error, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.archive));
    PakwProcess process(pakwProgram(), quoted(c.archive), work_);
    ASSERT_TRUE(findWindow(process));
    ASSERT_TRUE(waitForRows(c.rows));
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(40012, 0), 0);
    HWND dialog = pakw_test::waitForDialog(process.id(), expected().verifyTitle, kTimeout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(pakw_test::itemText(dialog, kHeadline), windowsIsJapanese() ? c.japanese : c.english);
    EXPECT_EQ(reportIcon(dialog), c.icon);
    const std::wstring details = withoutCarriageReturns(pakw_test::itemText(dialog, kDetails));
    if (c.plain) {
      // pak verify's own sentence, and the entries it means.
      EXPECT_NE(details.find(paksText("verify.plain", {"4", pakw_test::utf8(c.archive)})), std::wstring::npos)
          << pakw_test::utf8(details);
      EXPECT_NE(details.find(L"\nmovie.bin\n"), std::wstring::npos) << pakw_test::utf8(details);
    } else {
      EXPECT_EQ(details.find(L"movie.bin"), std::wstring::npos) << pakw_test::utf8(details);
    }
    pakw_test::press(dialog, IDOK);
    EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
    closeAndWait(process);
  }
}

TEST_F(PakwTest, ShowsTheEntriesOfTheFolderChosenInTheTree) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(showsGameData(process));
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
  const Case cases[] = {{image, 30, L"image\\bg\\bg1.txt"}, {script, 2, L"script\\product.ini"},
                        {pictures, 3, L"画像\\立ち絵1.txt"}, {root, 37, L"image\\bg\\bg1.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.first));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c.item));
    ASSERT_TRUE(waitForRows(c.rows));
    EXPECT_EQ(pakw_test::listRows(list_, 1).front().front(), c.first);
  }
  closeAndWait(process);
}

TEST_F(PakwTest, ExtractsAllOrTheSelectedEntries) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  // In the way of the folder image\ (it must be one).
  writeFile(work_ + L"\\blocked\\image", "a file");
  struct Case {
    const char* name;
    WORD command;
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
    ASSERT_TRUE(waitForRows(kGameDataFiles));
    if (!c.rows.empty()) {
      ASSERT_TRUE(pakw_test::selectRows(list_, c.rows));
    }
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(c.command, 0), 0);
    HWND picker = pakw_test::waitForDialog(process.id(), expected().extractTo, kTimeout);
    ASSERT_NE(picker, nullptr);
    makeFolders(c.directory);
    ASSERT_TRUE(pakw_test::choosePath(picker, c.directory));
    HWND report = pakw_test::waitForDialog(process.id(), expected().extractTitle, kTimeout);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(pakw_test::itemText(report, kHeadline), windowsIsJapanese() ? c.japanese : c.english);
    const std::wstring details = withoutCarriageReturns(pakw_test::itemText(report, kDetails));
    if (std::string(c.name) == "refused") {
      // pak extract's own refusal, whole.
      EXPECT_NE(details.find(L"image"), std::wstring::npos) << pakw_test::utf8(details);
      EXPECT_NE(details.find(paksText("common.nothing_written") + L"\n"), std::wstring::npos)
          << pakw_test::utf8(details);
      EXPECT_EQ(details.find(L"pak: "), std::wstring::npos) << pakw_test::utf8(details);
    } else {
      EXPECT_NE(details.find(c.directory + L"\\readme.txt\n"), std::wstring::npos) << pakw_test::utf8(details);
    }
    pakw_test::press(report, IDOK);
    EXPECT_EQ(pakw_test::folderNames(c.directory), c.written);
    if (std::string(c.name) == "all") {
      EXPECT_EQ(readFile(all + L"\\画像\\立ち絵2.txt"), textOf(102, 300));
    } else if (std::string(c.name) == "selected") {
      EXPECT_EQ(readFile(some + L"\\readme.txt"), "read me\r\n");
    }
    closeAndWait(process);
  }
}

TEST_F(PakwTest, ExtractSelectedWantsASelection) {
  const std::wstring archive = packedGameData();
  ASSERT_FALSE(archive.empty());
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(showsGameData(process));
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kExtractSelected, 0), 0);
  EXPECT_EQ(answer(process, expected().title, IDOK), expected().nothingSelected);
  closeAndWait(process);
}

// The folders come from the stored names: a name with a control byte, an
// escape sequence or a lead byte before 0x5C is shown escaped ("\x07"),
// and the '\' of that escape makes no folder.
TEST_F(PakwTest, BuildsTheTreeFromTheStoredNames) {
  const std::wstring archive = work_ + L"\\odd.pak";
  writeFile(archive, pak_writer::build({{"bell\x07.txt", "1", {}},
                                        {"\x1b[31mRED.txt", "2", {}},
                                        {"\x85\x5c.txt", "3", {}},
                                        {"a\\b.txt", "4", {}}}));
  PakwProcess process(pakwProgram(), quoted(archive), work_);
  ASSERT_TRUE(findWindow(process));
  HWND warning = pakw_test::waitForDialog(process.id(), expected().title, 3000);
  if (warning != nullptr) pakw_test::press(warning, IDOK);
  ASSERT_TRUE(waitForRows(4));
  HWND tree = GetDlgItem(window_, 1000);
  const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  const auto first = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
  ASSERT_NE(first, nullptr);
  // The one folder: a.
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(first)), 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2);
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
  ASSERT_TRUE(waitForRows(1));
  EXPECT_EQ(pakw_test::listRows(list_, 1).front().front(), L"a\\b.txt");
  closeAndWait(process);
}

}  // namespace
}  // namespace pakw_e2e
