// pakw's main window: an archive's folders in a tree view beside its
// entries in a list view (name, size, stored size, compressed; sorted by a
// click on a column), a status bar with the counts, and the menu's
// commands. Every command's work runs on the worker thread (worker.h); the
// window stays responsive and refuses a second command meanwhile.
//
// A path given (on the command line, dropped on the window) is taken by
// what it is: a file is opened as an archive, a folder is packed into
// FOLDER.pak beside it. Several dropped are taken one after the other.
//
// The keyboard reaches everything: focus starts in the list and comes back
// to where it was after a dialog; Tab, Shift+Tab and F6 go round the tree,
// the filter box and the list; typing in the list selects by name; Enter
// extracts the selection, Ctrl+A selects every row, F5 reads the archive
// again, Alt+Enter shows the entry's properties, Shift+F10 or the Menu key
// opens the list's menu.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/pakw/archive_model.h"
#include "tools/pakw/dialogs.h"
#include "tools/pakw/pak_operations.h"
#include "tools/pakw/resources.h"
#include "tools/pakw/test_hooks.h"
#include "tools/pakw/ui_language.h"
#include "tools/pakw/worker.h"

namespace pakw {

class MainWindow {
 public:
  // `language`: the resources' own, in which pak's messages are shown too.
  // `hooks`: for the end-to-end tests only (test_hooks.h); none by default.
  MainWindow(const Resources& resources, Language language, TestHooks hooks = {});
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates and shows the window; false when it cannot be made.
  bool create(int show);
  // The message loop, until the window is gone; gives the exit code.
  int run();

  // Opens a file, packs a folder.
  void take(const std::wstring& path);
  // Plans a patch of `gameFolder` from the folder `newData` and shows the
  // plan (File > Make patch... once both folders are chosen).
  void makePatch(const std::wstring& gameFolder, const std::wstring& newData);
  // File > Check game folder... once the folder is chosen (`pakw --check`).
  void checkFolder(const std::wstring& folder) { check(folder); }
  // Opens `archive` and extracts it whole into the folder named after it
  // beside it (`pakw --extract`), asking before it replaces anything.
  void extractBeside(const std::wstring& archive);

 private:
  // Between the worker running a pack (or an extract, a verify) and the
  // window showing it.
  struct PackJob {
    pak_tool::CancelFlag cancel;
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> posted{false};
    std::mutex itemLock;
    std::string item;  // the file being packed (UTF-8)
    ULONGLONG start = 0;
  };

  // Posted to the window: a work has ended (worker.h); a pack has news.
  static constexpr UINT kWorkDone = WM_APP + 1;
  static constexpr UINT kPackProgress = WM_APP + 2;
  // Sent by the worker, which waits for the answer: a question (lParam: a
  // std::function<void()> to run on the window's thread).
  static constexpr UINT kAsk = WM_APP + 3;

  static std::wstring fileName(const std::wstring& path);
  // A folder and everything below it, as far as it goes: what cannot go
  // (a file a program holds open) stays.
  static void removeTree(const std::wstring& path);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onCreate();
  void applyDpi();
  void layout();
  // The window's least width that leaves every column room beside the tree.
  int widthForEveryColumn() const;
  // Whether a point of the client area lies on the splitter between tree
  // and list.
  bool onSplitter(int x, int y) const;
  void command(UINT id);
  void onNotify(const NMHDR& header, LRESULT& result);
  void onMenuPopup(HMENU menu);
  void onDrop(HDROP drop);
  void takeNext();
  void onContextMenu(LPARAM at);
  // Tab, Shift+Tab, F6: the next (or previous) of tree, filter, list.
  void cyclePanes(bool forward);
  bool isPaneKey(const MSG& message);
  void selectAll();
  // The selected rows' names, one a line, to the clipboard (Ctrl+C).
  void copyNames();
  // The focused row's entry, all that is known of it (Alt+Enter).
  void showProperties();
  // The window's place and size as the user left it (the registry, per
  // user; true when it was maximized), and back.
  bool restorePlacement();
  // Pack options as the user last chose them (the same key); pak create's
  // defaults until then.
  void loadPackSettings();
  void savePackSettings();
  // The archives opened last, newest first (the same key), shown in the
  // File menu above Exit.
  void loadRecent();
  void rememberRecent(const std::wstring& path);
  void fillRecent(HMENU file);
  void savePlacement();
  // The rows selected, as entries; and their numbers, to select again.
  std::vector<ArchiveEntry> selectedEntries() const;
  std::vector<size_t> selectedNumbers() const;
  void reselect(const std::vector<size_t>& numbers);
  int findRow(const NMLVFINDITEMW& find) const;

  void openArchive(const std::wstring& path);
  void showListing(const std::wstring& path, Listing listing);
  void fillTree();
  void refreshRows();
  void updateSortArrows();
  void updateStatus();
  void updateCaption();

  // `into`: the folder, without asking for one (`pakw --extract`).
  void extract(bool selectedOnly, const std::wstring& into = L"");
  void finishExtract(const ExtractReport& extracted, const std::wstring& directory,
                     const std::vector<ArchiveEntry>& leftOut);
  // Asked on the window's thread from the worker's (kAsk).
  pak_tool::ExistingFiles askExisting(const std::vector<std::string>& paths, const std::wstring& directory,
                                      const std::shared_ptr<PackJob>& job);
  void askPackTotal(uint64_t total, const std::wstring& folder, const std::shared_ptr<PackJob>& job);
  // Runs `question` on the window's thread and waits for it.
  void ask(const std::function<void()>& question);
  void verify();
  // Double-click: the entry of `row` written whole to a folder of pakw's
  // own under the user's temporary folder, then opened with the program
  // Windows has for it, as 7-Zip opens an entry. The folder goes when the
  // window does (what a program still holds open stays).
  void openEntry(int row);
  std::wstring previewFolder();
  // Dragging out (drag_out.h): `entries` as the folder `base` (stored)
  // holds them, extracted when they are dropped into a folder of their own
  // below previewFolder(), which goes when the window does (a target may
  // still be copying from it after the drop). Damaged entries are left
  // out and named, as Extract selected leaves them.
  void dragEntries(std::vector<ArchiveEntry> entries, const std::string& base);
  // The extraction at the drop, behind the progress dialog, the window's
  // messages (and the drag's) served until it ends; nothing when it could
  // not start or ran out of memory.
  std::optional<ExtractReport> extractForDrop(const std::vector<ArchiveEntry>& entries, const std::wstring& directory);
  void check(const std::wstring& folder);
  // Into `output`; empty: FOLDER.pak beside the folder.
  void pack(const std::wstring& folder, const std::wstring& output = L"");
  void onPackProgress();
  void finishPack(const PackResult& result, const std::wstring& output);
  // The progress dialog over the window while `job` runs, and the watch
  // that feeds it.
  Watch startProgress(const std::shared_ptr<PackJob>& job, const std::wstring& what,
                      const std::wstring& caption = L"");
  void endProgress();
  void writePatch(const std::shared_ptr<const PatchProposal>& proposal);
  void finishPatch(const PackResult& result, const std::wstring& output);

  // While a command runs: says so, and leaves the new one alone.
  bool refuseWhileBusy();
  void message(const std::wstring& text, UINT flags);
  std::wstring text(UINT id) const { return resources_.string(id); }

  const Resources& resources_;
  Language language_;
  TestHooks hooks_;
  HWND window_ = nullptr;
  HWND tree_ = nullptr;
  HWND list_ = nullptr;
  HWND status_ = nullptr;
  HWND filter_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window lost it
  HIMAGELIST images_ = nullptr;
  int treeWidth96_ = 0;    // dragged to, at 96 dots per inch; 0: a quarter of the window
  bool dragging_ = false;  // the splitter follows the pointer
  HFONT font_ = nullptr;
  HACCEL accelerators_ = nullptr;
  UINT dpi_ = 96;
  std::unique_ptr<Worker> worker_;
  ArchiveModel model_;
  std::wstring archivePath_;  // empty: no archive open
  bool filling_ = false;      // the tree is being filled: its selection changes mean nothing
  bool closing_ = false;      // closed while busy: gone once the work ends
  PackSettings packSettings_ = defaultPackSettings();
  std::shared_ptr<PackJob> packJob_;
  std::unique_ptr<ProgressDialog> progress_;
  std::wstring compressedYes_;
  std::wstring compressedNo_;
  std::wstring cell_;  // the text handed to the list view last
  std::vector<std::wstring> pending_;  // dropped, to take once the work before them ends
  std::wstring extractInto_;           // --extract: the folder, once the archive is open
  bool packTooLarge_ = false;          // the pack stopped for its size, already told
  std::vector<std::wstring> recent_;   // full paths, newest first
  std::wstring preview_;               // openEntry's folder, once made
  unsigned drags_ = 0;                 // drags so far: each extracts into preview_\drag-N
};

}  // namespace pakw
