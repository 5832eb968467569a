// The main window's commands that run on the worker thread: extract,
// verify, check, pack and patch, each shown when it ends in a report of what the
// pak tool said, in the window's language.
#include "tools/pakw/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include "file/pak_format.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pakw/check_dialog.h"
#include "tools/pakw/figures.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

std::wstring reportText(const Report& report) { return wideFromUtf8(report.text()); }

// Cuts at the last separator of either kind: "C:\games\a.pak" gives "C:\games". A bare file name
// has no folder and gives an empty string.
std::wstring folderOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

}  // namespace

// Only notes the target and opens the archive; the extraction follows from extractInto_ once the
// archive is open.
void MainWindow::extractBeside(const std::wstring& archive) {
  // The folder is the archive's name without its extension, as Explorer's
  // "Extract All" and 7-Zip's "Extract to NAME\" name it; an archive
  // without one, whose own name that would be, gets NAME.files.
  std::wstring into = archive;
  // The last dot counts only inside the file name and not as its first character. "D:\x\data.pak"
  // becomes "D:\x\data". In "D:\a.b\data" the dot (4) lies before the last separator (6), so the
  // name gets ".files"; so does "D:\x\.pak", where the dot (5) directly follows the separator (4).
  const size_t dot = into.find_last_of(L'.');
  const size_t cut = into.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (cut == std::wstring::npos || dot > cut + 1)) into.resize(dot);
  else into += L".files";
  // Set before openArchive, so that the folder is already known whenever the opening ends.
  extractInto_ = into;
  openArchive(archive);
}

// Gathers entries and folder on the window's thread, extracts on the worker's, and reports through
// finishExtract back on the window's. Each early return comes before startProgress, so the window
// is not left disabled.
void MainWindow::extract(bool selectedOnly, const std::wstring& into) {
  if (archivePath_.empty() || refuseWhileBusy()) return;
  // A list of its own: the split below moves entries out of it, which must not empty the model's
  // listing.
  std::vector<ArchiveEntry> candidates = selectedOnly ? selectedEntries() : model_.listing().entries;
  if (selectedOnly && candidates.empty()) {
    message(text(IDS_NOTHING_SELECTED), MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Entries whose data cannot be read are left out, so that the others
  // are still written (pak extract refuses the whole run for them).
  std::vector<ArchiveEntry> chosen;
  std::vector<ArchiveEntry> leftOut;
  // An entry with an empty `damage` is readable. The order within both lists stays that of the
  // candidates.
  for (ArchiveEntry& entry : candidates) (entry.damage.empty() ? chosen : leftOut).push_back(std::move(entry));
  std::wstring directory = into;
  // Without a given folder the user picks one, starting from the archive's. Dismissing the picker
  // ends the command with nothing changed.
  if (directory.empty()) {
    std::optional<std::wstring> folder = pickFolder(window_, text(IDS_PICK_EXTRACT), folderOf(archivePath_));
    if (!folder) return;
    directory = *folder;
  }
  // Must be settled before the worker is started: an empty list there stands for the whole
  // archive, so a selection of nothing but damaged entries would turn into an extraction of
  // everything.
  if (chosen.empty()) {
    finishExtract(ExtractReport(), directory, leftOut);
    return;
  }
  // Every entry of an archive whose every entry is chosen: as pak extract
  // without NAMEs takes them.
  if (chosen.size() == model_.listing().entries.size()) chosen.clear();
  // The work gets copies of what it needs, so that the worker's thread does not read the window's
  // members while the window goes on using them.
  const std::wstring archive = archivePath_;
  auto job = std::make_shared<PackJob>();
  Watch watch = startProgress(job, resources_.format(IDS_EXTRACTING, {directory}), text(IDS_CAPTION_EXTRACTING));
  // Called on the worker's thread. `answer` can be captured by reference because ask() returns
  // only after the question has run; should it not run at all, Stop stands and no existing file is
  // replaced.
  watch.existing = [this, job, directory](const std::vector<std::string>& paths) {
    pak_tool::ExistingFiles answer = pak_tool::ExistingFiles::Stop;
    ask([&] { answer = askExisting(paths, directory, job); });
    return answer;
  };
  const Language language = language_;
  // The first function runs on the worker's thread and returns what the window's thread is to do
  // next; the second is for running out of memory. Both paths have to reach endProgress, or the
  // main window stays disabled.
  worker_->start(
      [this, archive, directory, chosen, leftOut, language, watch]() -> std::function<void()> {
        const ExtractReport extracted =
            extractArchive(utf8FromWide(archive), utf8FromWide(directory), chosen, language, watch);
        return [this, extracted, directory, leftOut] { finishExtract(extracted, directory, leftOut); };
      },
      [this] {
        endProgress();
        message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR);
      });
}

// Gives the name only and creates nothing. The process number keeps two running pakw apart:
// process 4711 gets "pakw-4711" under the temporary folder. On failure preview_ stays empty, so
// the next call tries again.
std::wstring MainWindow::previewFolder() {
  if (preview_.empty()) {
    wchar_t temporary[MAX_PATH + 1];
    // The length excludes the terminator and the path ends in a backslash, so the name is appended
    // directly. Zero means failure; more than MAX_PATH means the buffer was too small.
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH) return {};
    preview_ = std::wstring(temporary, length) + L"pakw-" + std::to_wstring(GetCurrentProcessId());
  }
  return preview_;
}

void MainWindow::openEntry(int row) {
  // The busy test comes last, as it tells the user something: a double-click beside the rows (row
  // -1) passes without a message.
  if (archivePath_.empty() || row < 0 || static_cast<size_t>(row) >= model_.rowCount() || refuseWhileBusy()) return;
  // Entry and name are copied now, since a row number means another entry once the list is sorted
  // or filtered anew.
  const ArchiveEntry entry = model_.entryAt(static_cast<size_t>(row));
  const std::wstring shown = model_.nameAt(static_cast<size_t>(row));
  // Each entry in a folder of its number: two entries of one name, or an
  // earlier copy still open, never meet.
  const std::wstring folder = previewFolder();
  if (folder.empty()) return;
  const std::wstring directory = folder + L"\\" + std::to_wstring(entry.number);
  const std::wstring archive = archivePath_;
  const Language language = language_;
  // No progress dialog here: the window stays enabled and only the status bar shows the work. Both
  // endings call updateStatus to put the usual text back.
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text(IDS_STATUS_WORKING).c_str()));
  worker_->start(
      [this, archive, directory, entry, shown, language]() -> std::function<void()> {
        Watch watch;
        // Written again each time: the copy there may be an older one.
        watch.existing = [](const std::vector<std::string>&) { return pak_tool::ExistingFiles::Replace; };
        // The list holds exactly one entry, so it cannot be taken for the empty list that means
        // the whole archive.
        const ExtractReport extracted =
            extractArchive(utf8FromWide(archive), utf8FromWide(directory), {entry}, language, watch);
        return [this, extracted, directory, shown] {
          updateStatus();
          // One file is expected. The check of `results` also guards the front() below, which
          // needs at least one path.
          if (extracted.written != 1 || extracted.report.results.empty()) {
            showReport(window_, resources_, text(IDS_APP_TITLE), resources_.format(IDS_OPEN_ENTRY_FAILED, {shown}),
                       reportText(extracted.report), ReportIcon::Error);
            return;
          }
          // The path comes from the operation's own results rather than being rebuilt from the
          // entry's name.
          const std::wstring file = wideFromUtf8(extracted.report.results.front());
          // With no verb given, Windows uses the file type's default one. The returned handle is
          // really a number: above 32 is success, anything up to 32 an error.
          const auto opened = reinterpret_cast<INT_PTR>(
              ShellExecuteW(window_, nullptr, file.c_str(), nullptr, directory.c_str(), SW_SHOWNORMAL));
          if (opened <= 32) message(resources_.format(IDS_OPEN_NO_PROGRAM, {fileName(file)}), MB_OK | MB_ICONINFORMATION);
        };
      },
      [this] { message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); updateStatus(); });
}

// Passes the address of `question`, which stays valid because SendMessageW returns only once the
// window's thread has handled the message. A posted message would leave that address dangling.
void MainWindow::ask(const std::function<void()>& question) {
  // On the worker's thread: the window's thread runs it and answers.
  SendMessageW(window_, kAsk, 0, reinterpret_cast<LPARAM>(&question));
}

// Runs on the window's thread, called through ask() while the worker waits. Yes replaces the
// files, No keeps them, and any other answer stops the whole extraction.
pak_tool::ExistingFiles MainWindow::askExisting(const std::vector<std::string>& paths, const std::wstring& directory,
                                                const std::shared_ptr<PackJob>& job) {
  constexpr size_t kShown = 5;
  std::wstring some;
  for (size_t i = 0; i < paths.size() && i < kShown; ++i) some += wideFromUtf8(paths[i]) + L"\n";
  // Keeps the box short however many files exist: of 8 paths, 5 are listed and the last line
  // speaks of the other 3.
  if (paths.size() > kShown) some += resources_.format(IDS_EXISTING_MORE, {groupedNumber(paths.size() - kShown)}) + L"\n";
  // The main window is disabled while the progress dialog is up, so the box belongs to the dialog
  // when there is one.
  HWND owner = progress_ && progress_->handle() != nullptr ? progress_->handle() : window_;
  // The second button, No, is the default: pressing Enter without reading keeps the existing
  // files.
  const int answer = resources_.messageBox(
      owner, resources_.format(IDS_EXISTING_QUESTION, {groupedNumber(paths.size()), directory, some}),
      text(IDS_TITLE_EXTRACT), MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
  if (answer == IDYES) return pak_tool::ExistingFiles::Replace;
  if (answer == IDNO) return pak_tool::ExistingFiles::Keep;
  // The job is cancelled as well as the answer being Stop, so that work looking only at the cancel
  // flag ends too.
  job->cancel.request();
  return pak_tool::ExistingFiles::Stop;
}

// Reached from the worker's closure, or straight from extract with an empty report when every
// chosen entry was damaged. The headline is the first case that fits, so the order of the tests
// below matters.
void MainWindow::finishExtract(const ExtractReport& extracted, const std::wstring& directory,
                               const std::vector<ArchiveEntry>& leftOut) {
  // First of all, so that the main window is enabled again before it owns the report.
  endProgress();
  updateStatus();
  std::wstring details;
  if (!leftOut.empty()) {
    details = text(IDS_DAMAGED_LEFT_OUT) + L"\n";
    for (const ArchiveEntry& entry : leftOut) details += wideFromStored(entry.name) + L": " + wideFromUtf8(entry.damage) + L"\n";
    details += L"\n";
  }
  details += reportText(extracted.report);
  // Damaged entries were never handed to the operation, so its own count misses them: 1 failed and
  // 2 left out make 3 not written.
  const size_t notWritten = extracted.failed + leftOut.size();
  std::wstring headline;
  ReportIcon icon = ReportIcon::Information;
  // Tested before the failure case: a run cancelled before its first file has also written
  // nothing, but did not fail.
  if (extracted.cancelled) {
    headline = resources_.format(IDS_EXTRACT_CANCELLED, {groupedNumber(extracted.written), directory});
  } else if (extracted.written == 0 && extracted.kept == 0) {
    headline = text(IDS_EXTRACT_FAILED);
    icon = ReportIcon::Error;
  } else if (notWritten > 0) {
    headline = resources_.format(IDS_EXTRACT_PARTIAL,
                                 {groupedNumber(extracted.written), directory, groupedNumber(notWritten)});
    icon = ReportIcon::Warning;
  } else if (extracted.kept > 0) {
    // Files kept at the user's wish are no failure: 0 written and 4 kept comes here, as the
    // failure case above needs both to be zero.
    headline = resources_.format(IDS_EXTRACT_KEPT,
                                 {groupedNumber(extracted.written), directory, groupedNumber(extracted.kept)});
  } else {
    headline = resources_.format(IDS_EXTRACT_DONE, {groupedNumber(extracted.written), directory});
    // Written, but not cleanly (an index with bytes after its end, say).
    if (!extracted.report.ok) icon = ReportIcon::Warning;
  }
  showReport(window_, resources_, text(IDS_TITLE_EXTRACT), headline, details, icon);
}

void MainWindow::verify() {
  if (archivePath_.empty() || refuseWhileBusy()) return;
  const std::wstring archive = archivePath_;
  // The entries verify cannot check, to name them.
  std::wstring plain;
  // Collected here, on the window's thread, where the model may be read; the closure shows the
  // names later. Empty entries are skipped, having no content to check.
  for (const ArchiveEntry& entry : model_.listing().entries) {
    if (!entry.compressed && entry.size > 0) plain += wideFromStored(entry.name) + L"\n";
  }
  auto job = std::make_shared<PackJob>();
  const Watch watch = startProgress(job, resources_.format(IDS_VERIFYING, {fileName(archive)}), text(IDS_CAPTION_VERIFYING));
  const Language language = language_;
  worker_->start(
      [this, archive, language, watch, plain]() -> std::function<void()> {
        const VerifyReport verified = verifyArchive(utf8FromWide(archive), language, watch);
        return [this, verified, archive, plain] {
          endProgress();
          updateStatus();
          // A cancelled run has seen only part of the archive, so it gets neither a passed nor a
          // failed headline.
          if (verified.cancelled) {
            resources_.messageBox(window_, text(IDS_VERIFY_CANCELLED), text(IDS_TITLE_VERIFY),
                                  MB_OK | MB_ICONINFORMATION);
            return;
          }
          const std::wstring name = fileName(archive);
          std::wstring headline;
          ReportIcon icon = ReportIcon::Information;
          std::wstring details = reportText(verified.report);
          // Failure outranks the note on plain entries: an archive with both is reported as
          // failed, with the report's text alone as details.
          if (!verified.report.succeeded()) {
            headline = resources_.format(IDS_VERIFY_FAILED, {name});
            icon = ReportIcon::Error;
          } else if (verified.plainEntries > 0) {
            // Passed, but over the entries it could check only.
            headline = resources_.format(IDS_VERIFY_PLAIN, {name, groupedNumber(verified.plainEntries)});
            icon = ReportIcon::Warning;
            // The note, a blank line, the names, then the report if it has text. `plain` ends in a
            // line break, so one more makes the blank line before the report.
            details = wideFromUtf8(verified.plainNote) + L"\n\n" + plain + (details.empty() ? L"" : L"\n" + details);
          } else {
            headline = resources_.format(IDS_VERIFY_PASSED, {name});
            // Warnings leave the headline at passed and change only the icon.
            if (verified.warnings > 0) icon = ReportIcon::Warning;
          }
          showReport(window_, resources_, text(IDS_TITLE_VERIFY), headline, details, icon);
        };
      },
      [this] {
        endProgress();
        message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR);
      });
}

// Works on a folder, so unlike verify it needs no open archive.
void MainWindow::check(const std::wstring& folder) {
  if (refuseWhileBusy()) return;
  auto job = std::make_shared<PackJob>();
  Watch watch = startProgress(job, resources_.format(IDS_CHECKING, {folder}), text(IDS_CAPTION_CHECKING));
  // Has to follow startProgress, which creates progress_.
  progress_->countNames();
  const Language language = language_;
  worker_->start(
      [this, folder, language, watch]() -> std::function<void()> {
        // Held by a shared pointer so that the closure, and each copy of it, carries a pointer
        // instead of the whole view.
        auto view = std::make_shared<const CheckView>(viewFolder(utf8FromWide(folder), language, watch));
        return [this, view, folder] {
          endProgress();
          updateStatus();
          if (view->cancelled) {
            resources_.messageBox(window_, text(IDS_CHECK_CANCELLED), text(IDS_TITLE_CHECK), MB_OK | MB_ICONINFORMATION);
            return;
          }
          const bool passed = view->report.succeeded();
          const std::wstring headline = resources_.format(passed ? IDS_CHECK_PASSED : IDS_CHECK_FAILED, {folder});
          // Without an opened folder there is nothing for showCheck to lay out, so the report's
          // text is shown instead.
          if (!view->opened) {
            showReport(window_, resources_, text(IDS_TITLE_CHECK), headline, reportText(view->report),
                       ReportIcon::Error);
            return;
          }
          showCheck(window_, resources_, headline, *view, passed ? ReportIcon::Information : ReportIcon::Warning);
        };
      },
      [this] {
        endProgress();
        message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR);
        updateStatus();
      });
}

// ---- Packing a folder ------------------------------------------------------------

void MainWindow::pack(const std::wstring& folder, const std::wstring& chosen) {
  if (refuseWhileBusy()) return;
  // Empty when no name beside the folder can be derived. Nothing has been started by then, so the
  // refusal below can simply return.
  const std::wstring output = chosen.empty() ? wideFromUtf8(archiveBesideFolder(utf8FromWide(folder))) : chosen;
  if (output.empty()) {
    resources_.messageBox(window_, resources_.format(IDS_PACK_ROOT, {folder}), text(IDS_TITLE_PACK),
                          MB_OK | MB_ICONWARNING);
    return;
  }
  // Only an existing file brings up the question. It is asked before the progress dialog and the
  // worker, so a No leaves nothing to undo.
  const DWORD existing = GetFileAttributesW(output.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const int answer = resources_.messageBox(window_, resources_.format(IDS_REPLACE_QUESTION, {output, folder}),
                                             text(IDS_TITLE_PACK), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
  }
  auto job = std::make_shared<PackJob>();
  Watch watch = startProgress(job, resources_.format(IDS_PACKING, {output}));
  // Cleared for each run: left over from an earlier pack, it would make finishPack pass silently
  // over a cancel in this one.
  packTooLarge_ = false;
  // Above what an archive holds: told before a byte is read, not after
  // 2 GiB of work.
  watch.packTotal = [this, job, folder](uint64_t total) {
    // Runs on the worker's thread, and a total equal to the limit already counts as too large.
    // ask() waits, so by the time the pack goes on, a refusal has already set the cancel flag.
    if (total >= pak_tool::kPositionLimit) ask([&] { askPackTotal(total, folder, job); });
  };
  const PackSettings settings = packSettings_;
  const Language language = language_;
  worker_->start(
      [this, job, folder, output, settings, language, watch]() -> std::function<void()> {
        const PackResult result = packFolder(utf8FromWide(folder), utf8FromWide(output), settings, language, watch);
        return [this, result, output] { finishPack(result, output); };
      },
      [this] {
        endProgress();
        message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR);
      });
}

// Joins the two threads through `job`: the returned Watch writes into it from the worker,
// onPackProgress reads it on the window's thread. Each call needs an endProgress when the work
// ends, which also enables the window again.
Watch MainWindow::startProgress(const std::shared_ptr<PackJob>& job, const std::wstring& what,
                                const std::wstring& caption) {
  job->start = GetTickCount64();
  packJob_ = job;
  // The dialog's Cancel only raises the flag; the dialog stays until the work has ended and
  // endProgress removes it.
  progress_ = std::make_unique<ProgressDialog>(window_, resources_, what, [job] { job->cancel.request(); });
  if (!caption.empty()) progress_->setCaption(caption);
  // The progress dialog is the window to answer while the work runs.
  EnableWindow(window_, FALSE);
  // The callbacks below take the handle by value, so the worker's thread need not touch the
  // MainWindow to post.
  HWND window = window_;
  Watch watch;
  // One message on the way at a time: the window reads the latest figures
  // when it comes to it.
  auto post = [job, window] {
    // exchange gives the former value, so only the call that turns false into true posts. A
    // thousand calls before the window gets round to it make one message.
    if (!job->posted.exchange(true)) PostMessageW(window, kPackProgress, 0, 0);
  };
  watch.progress = [job, post](uint64_t done, uint64_t total) {
    job->done.store(done);
    job->total.store(total);
    post();
  };
  watch.working = [job, post](const std::string& name) {
    {
      // A string cannot be swapped atomically like the figures, hence the lock; it is released
      // before the message is posted.
      const std::lock_guard<std::mutex> lock(job->itemLock);
      job->item = name;
    }
    post();
  };
  // A bare pointer, kept valid by the callbacks above: they share ownership of the job, so it
  // lives as long as the Watch or a copy of it, even after endProgress has let go of packJob_.
  watch.cancel = &job->cancel;
  watch.stepDelayMs = hooks_.stepDelayMs;
  return watch;
}

// Also works with no startProgress before it, as when extract calls finishExtract directly: the
// pointers are then empty already and the window is merely enabled once more.
void MainWindow::endProgress() {
  progress_.reset();
  packJob_.reset();
  EnableWindow(window_, TRUE);
}

void MainWindow::onPackProgress() {
  // A message posted just before the work ended can arrive after endProgress, when both are gone.
  if (!packJob_ || !progress_) return;
  // Cleared before the figures are read: news that comes during the reading then posts a message
  // of its own. Cleared afterwards, that news could go unshown.
  packJob_->posted.store(false);
  const double seconds = static_cast<double>(GetTickCount64() - packJob_->start) / 1000;
  std::string item;
  {
    // Copied under the lock and shown outside it, so the worker does not wait for the dialog to be
    // drawn.
    const std::lock_guard<std::mutex> lock(packJob_->itemLock);
    item = packJob_->item;
  }
  progress_->update(packJob_->done.load(), packJob_->total.load(), seconds, wideFromUtf8(item));
}

// Asked through ask() while the worker waits. Returning early lets the pack go on; reaching the
// end cancels it.
void MainWindow::askPackTotal(uint64_t total, const std::wstring& folder, const std::shared_ptr<PackJob>& job) {
  HWND owner = progress_ && progress_->handle() != nullptr ? progress_->handle() : window_;
  // Without compression, by choice or because the version does not allow it, the content cannot
  // shrink below the limit, so there is nothing to choose. Otherwise it may still fit, and the
  // user decides, with No as the default.
  const bool plain = packSettings_.compression == Compression::Never || !pak::allowsCompressedEntries(packSettings_.version);
  if (plain) {
    resources_.messageBox(owner, resources_.format(IDS_PACK_TOO_LARGE, {folder, groupedNumber(total)}),
                          text(IDS_TITLE_PACK), MB_OK | MB_ICONWARNING);
  } else if (resources_.messageBox(owner, resources_.format(IDS_PACK_MAYBE_TOO_LARGE, {folder, groupedNumber(total)}),
                                   text(IDS_TITLE_PACK), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES) {
    return;
  }
  // Tells finishPack that this cancel has been explained already.
  packTooLarge_ = true;
  job->cancel.request();
}

void MainWindow::finishPack(const PackResult& result, const std::wstring& output) {
  endProgress();
  // Windows may decline this request; the boxes below have the main window as owner either way.
  SetForegroundWindow(window_);
  if (result.cancelled && packTooLarge_) return;  // told when it was asked
  if (result.cancelled) {
    resources_.messageBox(window_, text(IDS_PACK_CANCELLED), text(IDS_TITLE_PACK), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!result.report.succeeded()) {
    showReport(window_, resources_, text(IDS_TITLE_PACK), resources_.format(IDS_PACK_FAILED, {output}),
               reportText(result.report));
    return;
  }
  const std::wstring summary = resources_.format(
      IDS_PACK_DONE, {output, groupedNumber(result.entries), groupedNumber(result.contentBytes),
                      groupedNumber(result.archiveBytes), durationText(result.seconds, resources_)});
  resources_.messageBox(window_, summary, text(IDS_TITLE_PACK), MB_OK | MB_ICONINFORMATION);
  // Only a successful pack gets here, after the summary is dismissed.
  openArchive(output);
}

// ---- A patch for a game folder ----------------------------------------------------

void MainWindow::makePatch(const std::wstring& gameFolder, const std::wstring& newData) {
  if (refuseWhileBusy()) return;
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text(IDS_STATUS_WORKING).c_str()));
  const Language language = language_;
  worker_->start(
      [this, gameFolder, newData, language]() -> std::function<void()> {
        // Shared and constant, so the plan the user confirmed is the very one the second work
        // writes, without a copy.
        auto proposal = std::make_shared<const PatchProposal>(
            proposePatch(utf8FromWide(gameFolder), utf8FromWide(newData), language));
        return [this, gameFolder, newData, proposal] {
          updateStatus();
          if (!proposal->report.succeeded()) {
            showReport(window_, resources_, text(IDS_TITLE_PATCH), resources_.format(IDS_PATCH_REFUSED, {gameFolder}),
                       reportText(proposal->report));
            return;
          }
          // The plan is shown first and `write` looked at after, so a plan with nothing to write
          // still reaches the user.
          if (confirmPatch(window_, resources_, *proposal, gameFolder, newData) && proposal->write) {
            writePatch(proposal);
          }
        };
      },
      [this] { message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); updateStatus(); });
}

// Called from the closure of the planning work, so the worker must no longer count as busy when
// closures run, or the test below would refuse.
void MainWindow::writePatch(const std::shared_ptr<const PatchProposal>& proposal) {
  if (refuseWhileBusy()) return;
  const std::wstring output = wideFromUtf8(proposal->output);
  auto job = std::make_shared<PackJob>();
  const Watch watch = startProgress(job, resources_.format(IDS_PATCH_WRITING, {output}));
  const Language language = language_;
  worker_->start(
      [this, proposal, output, language, watch]() -> std::function<void()> {
        // The qualification is needed: inside the class, the plain name finds this member function
        // instead of the operation in the namespace.
        const PackResult result = pakw::writePatch(*proposal, language, watch);
        return [this, result, output] { finishPatch(result, output); };
      },
      [this] {
        endProgress();
        message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR);
      });
}

// Ends like finishPack, but without its size case, as writePatch sets no packTotal and so never
// asks about one.
void MainWindow::finishPatch(const PackResult& result, const std::wstring& output) {
  endProgress();
  SetForegroundWindow(window_);
  if (result.cancelled) {
    resources_.messageBox(window_, text(IDS_PACK_CANCELLED), text(IDS_TITLE_PATCH), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!result.report.succeeded()) {
    showReport(window_, resources_, text(IDS_TITLE_PATCH), resources_.format(IDS_PACK_FAILED, {output}),
               reportText(result.report));
    return;
  }
  const std::wstring summary = resources_.format(
      IDS_PATCH_DONE, {output, groupedNumber(result.entries), groupedNumber(result.contentBytes),
                       groupedNumber(result.archiveBytes), durationText(result.seconds, resources_)});
  resources_.messageBox(window_, summary, text(IDS_TITLE_PATCH), MB_OK | MB_ICONINFORMATION);
  openArchive(output);
}

}  // namespace pakw
