// Dragging entries out of the main window onto a folder: the list's rows
// or a folder of the tree, written by the same extract operation as
// Extract selected (into a folder of pakw's own) when the button is let go
// over a target, and handed over as files (drag_out.h).
#include "tools/pakw/main_window.h"

#include <atomic>
#include <new>

#include "tools/pakw/drag_out.h"
#include "tools/pakw/figures.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

void MainWindow::dragEntries(std::vector<ArchiveEntry> entries, const std::string& base) {
  if (archivePath_.empty() || entries.empty() || worker_->busy()) return;
  // As Extract selected: entries whose data cannot be read are left out
  // and named afterwards; the others are still dropped.
  std::vector<ArchiveEntry> chosen;
  std::vector<ArchiveEntry> leftOut;
  for (ArchiveEntry& entry : entries) (entry.damage.empty() ? chosen : leftOut).push_back(std::move(entry));
  const std::wstring folder = previewFolder();
  if (folder.empty()) return;
  // A folder for each drag: a target may still be copying from an
  // earlier one.
  const std::wstring directory = folder + L"\\drag-" + std::to_wstring(++drags_);
  std::vector<std::wstring> paths;
  for (const std::string& item : dragItems(chosen, base)) paths.push_back(directory + L"\\" + wideFromUtf8(item));

  bool letGo = false;  // over a target that takes the files: prepare ran
  std::optional<ExtractReport> extracted;
  const std::function<std::vector<std::wstring>()> prepare = [&]() -> std::vector<std::wstring> {
    letGo = true;
    if (!chosen.empty()) extracted = extractForDrop(chosen, directory);
    std::vector<std::wstring> there;
    if (extracted && !extracted->cancelled) {
      // A file whose entry failed is not there; the rest of its folder is.
      for (const std::wstring& path : paths) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) there.push_back(path);
      }
    }
    // Cancelled or failed: nothing is dropped, and nothing stays.
    if (there.empty()) removeTree(directory);
    return there;
  };
  dragFiles(paths, prepare);
  // Not dropped (let go over nothing, Escape), cancelled in the progress
  // dialog, or the window was closed meanwhile: nothing to say.
  if (!letGo || closing_ || !IsWindow(window_) || (extracted && extracted->cancelled)) return;

  std::wstring details;
  if (!leftOut.empty()) {
    details = text(IDS_DAMAGED_LEFT_OUT) + L"\n";
    for (const ArchiveEntry& entry : leftOut) {
      details += wideFromStored(entry.name) + L": " + wideFromUtf8(entry.damage) + L"\n";
    }
    details += L"\n";
  }
  // What the operation said, without the list of the files it wrote to
  // pakw's own folder.
  if (extracted) {
    for (const std::string& line : extracted->report.messages) details += wideFromUtf8(line) + L"\n";
  }
  const size_t written = extracted ? extracted->written : 0;
  const size_t notWritten = (extracted ? extracted->failed : 0) + leftOut.size();
  if (written == 0) {
    showReport(window_, resources_, text(IDS_TITLE_EXTRACT), text(IDS_DRAG_FAILED), details,
               extracted ? ReportIcon::Error : ReportIcon::Warning);
  } else if (notWritten > 0) {
    showReport(window_, resources_, text(IDS_TITLE_EXTRACT),
               resources_.format(IDS_DRAG_PARTIAL, {groupedNumber(written), groupedNumber(notWritten)}), details,
               ReportIcon::Warning);
  }
}

std::optional<ExtractReport> MainWindow::extractForDrop(const std::vector<ArchiveEntry>& entries,
                                                        const std::wstring& directory) {
  struct Outcome {
    std::atomic<bool> ended{false};
    bool ran = false;  // false: out of memory
    ExtractReport extracted;
  };
  auto outcome = std::make_shared<Outcome>();
  auto job = std::make_shared<PackJob>();
  Watch watch = startProgress(
      job, resources_.format(IDS_DRAG_EXTRACTING, {groupedNumber(entries.size()), fileName(archivePath_)}),
      text(IDS_CAPTION_EXTRACTING));
  // The folder is new: nothing there to ask about.
  watch.existing = [](const std::vector<std::string>&) { return pak_tool::ExistingFiles::Replace; };
  const std::wstring archive = archivePath_;
  const Language language = language_;
  // The outcome is set on the worker's thread before the work ends, so
  // the wait below ends whether or not the window runs the closure (it
  // drops it when closed meanwhile); the end's message wakes the wait.
  const bool started = worker_->start(
      [outcome, archive, directory, entries, language, watch]() -> std::function<void()> {
        try {
          outcome->extracted = extractArchive(utf8FromWide(archive), utf8FromWide(directory), entries, language, watch);
          outcome->ran = true;
        } catch (const std::bad_alloc&) {
        }
        outcome->ended.store(true);
        return [] {};
      },
      [] {});
  if (!started) {
    endProgress();
    return std::nullopt;
  }
  // The drag waits here, inside its own loop: the window's messages, the
  // progress dialog's and the drag's are served until the work ends.
  std::optional<WPARAM> quit;
  while (!outcome->ended.load()) {
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) {
      job->cancel.request();
      while (!outcome->ended.load()) Sleep(10);
      break;
    }
    if (got == 0) {
      // Passed on once the wait is over.
      quit = message.wParam;
      job->cancel.request();
      continue;
    }
    if (progress_ && progress_->handle() != nullptr && IsDialogMessageW(progress_->handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  endProgress();
  if (quit) PostQuitMessage(static_cast<int>(*quit));
  if (!outcome->ended.load() || !outcome->ran) return std::nullopt;
  return outcome->extracted;
}

}  // namespace pakw
