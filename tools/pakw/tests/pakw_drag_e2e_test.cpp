// Dragging entries out of pakw.exe onto a folder, as a person does with the
// mouse: a window of this process takes drops of files as Explorer's
// folders do (RegisterDragDrop, CF_HDROP), the mouse moves through the
// system's input from pakw's list or tree to it, and what it receives is
// compared with what pak extract writes.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/pak/ops/archive_reader.h"
#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

using Files = std::vector<std::pair<std::wstring, std::string>>;

// A folder's drop target: takes a copy of files (CF_HDROP), and at the
// drop reads what it was given at once, as Explorer copies it, while the
// source still runs.
class FolderTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *object = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    ++entered;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    takes_ = data->QueryGetData(&format) == S_OK;
    *effect = takes_ ? *effect & DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = takes_ ? *effect & DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    ++left;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    ++dropped;
    *effect = DROPEFFECT_NONE;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (data->GetData(&format, &medium) != S_OK) return E_UNEXPECTED;
    auto drop = static_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
      path.resize(DragQueryFileW(drop, i, &path[0], static_cast<UINT>(path.size())));
      paths.push_back(path);
      const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
      if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
        for (const auto& [below, bytes] : fileTree(path)) files[name + L"\\" + below] = bytes;
      } else {
        files[name] = readFile(path);
      }
    }
    ReleaseStgMedium(&medium);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  int entered = 0;
  int left = 0;
  int dropped = 0;
  std::vector<std::wstring> paths;            // as given
  std::map<std::wstring, std::string> files;  // what they held at the drop, below the folder dropped on

 private:
  bool takes_ = false;
};

// pakw's window on the left of the screen, the target's window on the
// right, side by side.
class PakwDragTest : public PakwTest {
 protected:
  void SetUp() override {
    PakwTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PakwDragTestFolder";
    RegisterClassW(&windowClass);
    folder_ = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"folder", WS_POPUP | WS_VISIBLE | WS_BORDER,
                              700, 150, 280, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(folder_, nullptr);
    ASSERT_EQ(RegisterDragDrop(folder_, &target_), S_OK);

    writeGameData(work_ + L"\\data");
    archive_ = work_ + L"\\data.pak";
    ASSERT_EQ(packWithTool(work_ + L"\\data", archive_), 0);
    ASSERT_EQ(extractWithTool(archive_, work_ + L"\\by pak"), 0);
  }
  void TearDown() override {
    if (folder_ != nullptr) {
      RevokeDragDrop(folder_);
      DestroyWindow(folder_);
    }
    OleUninitialize();
    PakwTest::TearDown();
  }

  // Serves this thread's messages (the target's calls from pakw come in
  // through them) for `ms`.
  static void serve(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    }
  }
  bool serveUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    while (!condition()) {
      if (GetTickCount64() >= until) return false;
      serve(20);
    }
    return true;
  }

  // Until the target has taken `drops` drops, and a moment more for pakw
  // to end the drag (its calls into this process are served meanwhile).
  bool waitForDrops(int drops) {
    const bool dropped = serveUntil([&] { return target_.dropped == drops; }, kTimeout);
    serve(300);
    return dropped;
  }
  bool open(PakwProcess& process) {
    if (!findWindow(process) || !waitForRows(kGameDataFiles)) return false;
    SetWindowPos(window_, HWND_TOP, 0, 0, 660, 560, SWP_SHOWWINDOW);
    tree_ = GetDlgItem(window_, 1000);
    SetForegroundWindow(window_);
    serve(300);
    return tree_ != nullptr;
  }
  // Drags from the middle of `from` onto the folder's window and lets go.
  bool dragToFolder(const RECT& from) {
    RECT to;
    GetWindowRect(folder_, &to);
    return pakw_test::dragWithMouse({from.left + 10, (from.top + from.bottom) / 2},
                                    {(to.left + to.right) / 2, (to.top + to.bottom) / 2}, [] { serve(60); });
  }
  // pakw's dialog `caption`, waited for while the target's messages are
  // served: after a drag pakw lets go of the target (a call into this
  // process), and waits for it, before it goes on.
  HWND dialogServing(const PakwProcess& process, const std::wstring& caption) {
    HWND found = nullptr;
    serveUntil(
        [&] {
          for (HWND dialog : pakw_test::dialogsOf(process.id())) {
            if (pakw_test::windowText(dialog) == caption) found = dialog;
          }
          return found != nullptr;
        },
        kTimeout);
    return found;
  }
  bool noDialogServing(const PakwProcess& process) {
    return serveUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout);
  }
  // Closes pakw as closeAndWait does, serving the target's messages the
  // while (the same reason).
  void closeServing(PakwProcess& process) {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(serveUntil([&] { return !process.running(); }, kTimeout));
    EXPECT_EQ(process.waitForExit(kTimeout), std::optional<DWORD>(0));
  }
  int rowNamed(const std::wstring& name) {
    const auto rows = pakw_test::listRows(list_, 1);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i][0] == name) return static_cast<int>(i);
    }
    return -1;
  }
  // What pak extract wrote for `names` (relative to its folder).
  std::map<std::wstring, std::string> byPak(const std::vector<std::wstring>& names) {
    std::map<std::wstring, std::string> files;
    for (const std::wstring& name : names) files[name] = readFile(work_ + L"\\by pak\\" + name);
    return files;
  }
  // pakw's own temporary folder, where it extracts what is dragged.
  static std::wstring pakwTemporary(const PakwProcess& process) {
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    return std::wstring(temporary, length) + L"pakw-" + std::to_wstring(process.id());
  }

  HWND folder_ = nullptr;
  HWND tree_ = nullptr;
  FolderTarget target_;
  std::wstring archive_;
};

// Rows chosen in the list, a Japanese-named entry below a folder among
// them, arrive as the folder shown holds them (the folder with that one
// entry, and the file); a folder dragged from the tree arrives with all it
// holds; a row of a folder shown arrives as a file. Each holds the bytes
// pak extract writes, and pakw's temporary copies are gone when it ends.
TEST_F(PakwDragTest, EntriesAndAFolderArriveAsPakExtractsThem) {
  PakwProcess process(pakwProgram(), pakw_e2e::quoted(archive_), work_);
  ASSERT_TRUE(open(process));

  // From the list: two rows chosen, the one pressed among them.
  const int japanese = rowNamed(L"画像\\立ち絵2.txt");
  const int readme = rowNamed(L"readme.txt");
  ASSERT_GE(japanese, 0);
  ASSERT_GE(readme, 0);
  ASSERT_TRUE(pakw_test::selectRows(list_, {readme, japanese}));
  RECT row;
  ASSERT_TRUE(pakw_test::rowOnScreen(list_, japanese, row));
  ASSERT_TRUE(dragToFolder(row));
  ASSERT_TRUE(waitForDrops(1)) << "entered " << target_.entered;
  EXPECT_EQ(target_.files, byPak({L"画像\\立ち絵2.txt", L"readme.txt"}));
  ASSERT_EQ(target_.paths.size(), 2u);
  const std::wstring temporary = pakwTemporary(process);
  for (const std::wstring& path : target_.paths) {
    EXPECT_EQ(path.compare(0, temporary.size(), temporary), 0) << pakw_test::utf8(path);
  }
  std::vector<std::wstring> given = target_.paths;

  // From the tree: a folder, everything below it.
  target_.files.clear();
  target_.paths.clear();
  RECT item;
  ASSERT_TRUE(pakw_test::treeItemOnScreen(tree_, L"画像", item));
  ASSERT_TRUE(dragToFolder(item));
  ASSERT_TRUE(waitForDrops(2));
  EXPECT_EQ(target_.files, byPak({L"画像\\立ち絵1.txt", L"画像\\立ち絵2.txt", L"画像\\立ち絵3.txt"}));
  given.insert(given.end(), target_.paths.begin(), target_.paths.end());

  // The folder shown: its row is a file.
  target_.files.clear();
  target_.paths.clear();
  ASSERT_TRUE(pakw_test::selectTreeItem(tree_, L"画像"));
  ASSERT_TRUE(waitForRows(3));
  const int first = rowNamed(L"画像\\立ち絵1.txt");
  ASSERT_GE(first, 0);
  ASSERT_TRUE(pakw_test::selectRows(list_, {first}));
  ASSERT_TRUE(pakw_test::rowOnScreen(list_, first, row));
  ASSERT_TRUE(dragToFolder(row));
  ASSERT_TRUE(waitForDrops(3));
  EXPECT_EQ(target_.files,
            (std::map<std::wstring, std::string>{{L"立ち絵1.txt", readFile(work_ + L"\\by pak\\画像\\立ち絵1.txt")}}));
  given.insert(given.end(), target_.paths.begin(), target_.paths.end());

  // Nothing asked, nothing to report.
  serve(300);
  EXPECT_TRUE(pakw_test::dialogsOf(process.id()).empty());
  closeServing(process);
  for (const std::wstring& path : given) EXPECT_FALSE(exists(path)) << pakw_test::utf8(path);
  EXPECT_FALSE(exists(temporary));
}

// Let go, the entries are written behind the progress dialog; its Cancel
// cancels the drop too: the target is told the drag left, and nothing of
// it stays in pakw's temporary folder. Nothing is reported.
TEST_F(PakwDragTest, ACancelledExtractionDropsNothing) {
  PakwProcess process(pakwProgram(), pakw_e2e::quoted(archive_), work_,
                      {{L"PAKW_TEST_HOOKS", L"menu,step-delay-ms=200"}});
  ASSERT_TRUE(open(process));
  RECT item;
  ASSERT_TRUE(pakw_test::treeItemOnScreen(tree_, L"image", item));
  ASSERT_TRUE(dragToFolder(item));
  HWND progress = dialogServing(process, windowsIsJapanese() ? L"展開中" : L"Extracting");
  ASSERT_NE(progress, nullptr);
  pakw_test::press(progress, IDCANCEL);
  ASSERT_TRUE(serveUntil([&] { return target_.left == 1; }, kTimeout));
  EXPECT_EQ(target_.dropped, 0);
  EXPECT_TRUE(noDialogServing(process));
  EXPECT_TRUE(pakw_test::folderNames(pakwTemporary(process)).empty());
  closeServing(process);
}

// Entries whose data cannot be read (past the end of a cut archive) are
// left out as Extract selected leaves them: the others are dropped, and the
// report names those left out beside a warning sign. With nothing else
// chosen nothing is dropped.
TEST_F(PakwDragTest, DamagedEntriesAreLeftOutAndNamed) {
  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  ASSERT_TRUE(reader.open(pakw_test::utf8(archive_), problems));
  // Cut in the data of entry 35 (画像\立ち絵2.txt): 35 and 36 cannot be read.
  const pak_tool::IndexEntry& cutAt = reader.entries()[35];
  ASSERT_EQ(cutAt.name, "\x89\xe6\x91\x9c\\\x97\xa7\x82\xbf\x8a\x47\x32.txt");
  const std::wstring cut = work_ + L"\\cut.pak";
  writeFile(cut, readFile(archive_).substr(0, static_cast<size_t>(cutAt.position + cutAt.storedSize / 2)));
  PakwProcess process(pakwProgram(), pakw_e2e::quoted(cut), work_);
  ASSERT_TRUE(findWindow(process));
  pakw_test::press(pakw_test::waitForDialog(process.id(), expected().title, kTimeout), IDOK);
  ASSERT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  ASSERT_TRUE(open(process));

  RECT item;
  ASSERT_TRUE(pakw_test::treeItemOnScreen(tree_, L"画像", item));
  ASSERT_TRUE(dragToFolder(item));
  ASSERT_TRUE(waitForDrops(1));
  EXPECT_EQ(target_.files, byPak({L"画像\\立ち絵1.txt"}));
  HWND report = dialogServing(process, expected().extractTitle);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(pakw_test::itemText(report, kHeadline),
            windowsIsJapanese()
                ? L"1 個の項目をドロップしましたが、2 個は取り出せませんでした。詳しくは下をご覧ください。"
                : L"1 entries were dropped, but 2 could not be: see below.");
  EXPECT_EQ(reportIcon(report), Icon::Warning);
  const std::wstring details = withoutCarriageReturns(pakw_test::itemText(report, kDetails));
  EXPECT_NE(details.find(L"画像\\立ち絵2.txt: "), std::wstring::npos) << pakw_test::utf8(details);
  EXPECT_NE(details.find(L"画像\\立ち絵3.txt: "), std::wstring::npos) << pakw_test::utf8(details);
  pakw_test::press(report, IDOK);
  ASSERT_TRUE(noDialogServing(process));

  // Only a damaged entry chosen.
  const int damaged = rowNamed(L"画像\\立ち絵3.txt");
  ASSERT_GE(damaged, 0);
  ASSERT_TRUE(pakw_test::selectRows(list_, {damaged}));
  RECT row;
  ASSERT_TRUE(pakw_test::rowOnScreen(list_, damaged, row));
  ASSERT_TRUE(dragToFolder(row));
  ASSERT_TRUE(serveUntil([&] { return target_.left == 1; }, kTimeout));
  EXPECT_EQ(target_.dropped, 1);
  report = dialogServing(process, expected().extractTitle);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(pakw_test::itemText(report, kHeadline),
            windowsIsJapanese() ? L"何もドロップしませんでした。項目を展開できませんでした。"
                                : L"Nothing was dropped: the entries could not be extracted.");
  pakw_test::press(report, IDOK);
  closeServing(process);
}

}  // namespace
}  // namespace pakw_e2e
