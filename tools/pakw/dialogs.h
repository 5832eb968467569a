// pakw's dialogs: the pack options, the progress of a pack, the report of
// a command (its headline and the pak tool's text), the plan of a patch,
// and the pickers for a folder and an archive.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/pakw/pak_operations.h"
#include "tools/pakw/resources.h"

namespace pakw {

// The options dialog, starting from `settings`; true with the new settings
// on OK.
bool editPackSettings(HWND parent, const Resources& resources, PackSettings& settings);

// The modeless progress dialog of a pack, a bar by bytes with the rate and
// the time left, and the file being packed. Its Cancel button calls `onCancel` once and says that the
// run is being cancelled.
class ProgressDialog {
 public:
  ProgressDialog(HWND parent, const Resources& resources, const std::wstring& what, std::function<void()> onCancel);
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  HWND handle() const { return dialog_; }
  void setCaption(const std::wstring& caption);
  // The figures count names (a check), not bytes.
  void countNames() { names_ = true; }
  void update(uint64_t done, uint64_t total, double seconds, const std::wstring& item);

 private:
  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void cancel();

  const Resources& resources_;
  std::function<void()> onCancel_;
  HWND dialog_ = nullptr;
  std::wstring item_;  // shown
  bool cancelled_ = false;
  bool names_ = false;
};

// How a report's headline is marked: the system's icons.
enum class ReportIcon { Information, Warning, Error };

// A command's outcome: `headline` (wrapped, whole whatever its length)
// beside `icon`, above the pak tool's own text. The dialog can be resized.
void showReport(HWND parent, const Resources& resources, const std::wstring& caption, const std::wstring& headline,
                const std::wstring& details, ReportIcon icon = ReportIcon::Information);

// A patch's plan before anything is written: its file name, where it
// sorts, each file with why it is packed, the counts and pak's notes.
// True when Write is pressed; a plan with nothing to write offers only
// Close. `gameFolder`, `newData`: as chosen.
bool confirmPatch(HWND parent, const Resources& resources, const PatchProposal& proposal,
                  const std::wstring& gameFolder, const std::wstring& newData);

// The folder picker, opened at `start` when it is given and exists;
// nothing when the user cancels.
std::optional<std::wstring> pickFolder(HWND parent, const std::wstring& title, const std::wstring& start = L"");
// The file picker for an archive.
std::optional<std::wstring> pickArchive(HWND parent, const Resources& resources);
// Where to write an archive: the save dialog, opened at `proposed`'s
// folder with its name filled in.
std::optional<std::wstring> pickArchiveToWrite(HWND parent, const Resources& resources, const std::wstring& proposed);

}  // namespace pakw
