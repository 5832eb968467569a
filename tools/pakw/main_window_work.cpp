// The main window's commands that run on the worker thread: extract,
// verify, check, pack and patch, each shown when it ends in a report of what the
// pak tool said, in the window's language.
#include "tools/pakw/main_window.h"

#include <commctrl.h>

#include "tools/pakw/figures.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

std::wstring reportText(const Report& report) { return wideFromUtf8(report.text()); }

}  // namespace

void MainWindow::extract(bool selectedOnly) {
  if (archivePath_.empty() || refuseWhileBusy()) return;
  std::vector<std::string> names;
  if (selectedOnly) {
    for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(list_, row, LVNI_SELECTED)) {
      names.push_back(model_.entryAt(static_cast<size_t>(row)).name);
    }
    if (names.empty()) {
      message(text(IDS_NOTHING_SELECTED), MB_OK | MB_ICONINFORMATION);
      return;
    }
  }
  std::optional<std::wstring> folder = pickFolder(window_, text(IDS_PICK_EXTRACT));
  if (!folder) return;
  const std::wstring archive = archivePath_;
  const std::wstring directory = *folder;
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text(IDS_STATUS_WORKING).c_str()));
  const Language language = language_;
  auto cancel = std::make_shared<pak_tool::CancelFlag>();
  workCancel_ = cancel;
  worker_->start(
      [this, archive, directory, names, language, cancel]() -> std::function<void()> {
        Watch watch;
        watch.cancel = cancel.get();
        const ExtractReport extracted =
            extractArchive(utf8FromWide(archive), utf8FromWide(directory), names, language, watch);
        return [this, extracted, directory] {
          workCancel_.reset();
          updateStatus();
          const std::wstring headline =
              extracted.written == 0
                  ? text(IDS_EXTRACT_FAILED)
                  : resources_.format(IDS_EXTRACT_DONE, {groupedNumber(extracted.written), directory});
          showReport(window_, resources_, text(IDS_TITLE_EXTRACT), headline, reportText(extracted.report));
        };
      },
      [this] { message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); updateStatus(); });
}

void MainWindow::verify() {
  if (archivePath_.empty() || refuseWhileBusy()) return;
  const std::wstring archive = archivePath_;
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text(IDS_STATUS_WORKING).c_str()));
  const Language language = language_;
  auto cancel = std::make_shared<pak_tool::CancelFlag>();
  workCancel_ = cancel;
  worker_->start(
      [this, archive, language, cancel]() -> std::function<void()> {
        Watch watch;
        watch.cancel = cancel.get();
        const VerifyReport verified = verifyArchive(utf8FromWide(archive), language, watch);
        return [this, verified, archive] {
          workCancel_.reset();
          updateStatus();
          const std::wstring headline = resources_.format(
              verified.report.succeeded() ? IDS_VERIFY_PASSED : IDS_VERIFY_FAILED, {fileName(archive)});
          showReport(window_, resources_, text(IDS_TITLE_VERIFY), headline, reportText(verified.report));
        };
      },
      [this] { message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); updateStatus(); });
}

void MainWindow::check(const std::wstring& folder) {
  if (refuseWhileBusy()) return;
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text(IDS_STATUS_WORKING).c_str()));
  const Language language = language_;
  worker_->start(
      [this, folder, language]() -> std::function<void()> {
        const Report report = checkFolder(utf8FromWide(folder), language);
        return [this, report, folder] {
          updateStatus();
          const std::wstring headline =
              resources_.format(report.succeeded() ? IDS_CHECK_PASSED : IDS_CHECK_FAILED, {folder});
          showReport(window_, resources_, text(IDS_TITLE_CHECK), headline, reportText(report));
        };
      },
      [this] { message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); updateStatus(); });
}

// ---- Packing a folder ------------------------------------------------------------

void MainWindow::pack(const std::wstring& folder) {
  if (refuseWhileBusy()) return;
  const std::wstring output = wideFromUtf8(archiveBesideFolder(utf8FromWide(folder)));
  if (output.empty()) {
    resources_.messageBox(window_, resources_.format(IDS_PACK_ROOT, {folder}), text(IDS_TITLE_PACK),
                          MB_OK | MB_ICONWARNING);
    return;
  }
  const DWORD existing = GetFileAttributesW(output.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const int answer = resources_.messageBox(window_, resources_.format(IDS_REPLACE_QUESTION, {output, folder}),
                                             text(IDS_TITLE_PACK), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer != IDYES) return;
  }
  auto job = std::make_shared<PackJob>();
  const Watch watch = startProgress(job, resources_.format(IDS_PACKING, {output}));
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

Watch MainWindow::startProgress(const std::shared_ptr<PackJob>& job, const std::wstring& what) {
  job->start = GetTickCount64();
  packJob_ = job;
  progress_ = std::make_unique<ProgressDialog>(window_, resources_, what, [job] { job->cancel.request(); });
  // The progress dialog is the window to answer while the work runs.
  EnableWindow(window_, FALSE);
  HWND window = window_;
  Watch watch;
  // One message on the way at a time: the window reads the latest figures
  // when it comes to it.
  auto post = [job, window] {
    if (!job->posted.exchange(true)) PostMessageW(window, kPackProgress, 0, 0);
  };
  watch.progress = [job, post](uint64_t done, uint64_t total) {
    job->done.store(done);
    job->total.store(total);
    post();
  };
  watch.working = [job, post](const std::string& name) {
    {
      const std::lock_guard<std::mutex> lock(job->itemLock);
      job->item = name;
    }
    post();
  };
  watch.cancel = &job->cancel;
  watch.stepDelayMs = testStepDelayMs_;
  return watch;
}

void MainWindow::endProgress() {
  progress_.reset();
  packJob_.reset();
  EnableWindow(window_, TRUE);
}

void MainWindow::onPackProgress() {
  if (!packJob_ || !progress_) return;
  packJob_->posted.store(false);
  const double seconds = static_cast<double>(GetTickCount64() - packJob_->start) / 1000;
  std::string item;
  {
    const std::lock_guard<std::mutex> lock(packJob_->itemLock);
    item = packJob_->item;
  }
  progress_->update(packJob_->done.load(), packJob_->total.load(), seconds, wideFromUtf8(item));
}

void MainWindow::finishPack(const PackResult& result, const std::wstring& output) {
  endProgress();
  SetForegroundWindow(window_);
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
  openArchive(output);
}

// ---- A patch for a game folder ----------------------------------------------------

void MainWindow::makePatch(const std::wstring& gameFolder, const std::wstring& newData) {
  if (refuseWhileBusy()) return;
  SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text(IDS_STATUS_WORKING).c_str()));
  const Language language = language_;
  worker_->start(
      [this, gameFolder, newData, language]() -> std::function<void()> {
        auto proposal = std::make_shared<const PatchProposal>(
            proposePatch(utf8FromWide(gameFolder), utf8FromWide(newData), language));
        return [this, gameFolder, newData, proposal] {
          updateStatus();
          if (!proposal->report.succeeded()) {
            showReport(window_, resources_, text(IDS_TITLE_PATCH), resources_.format(IDS_PATCH_REFUSED, {gameFolder}),
                       reportText(proposal->report));
            return;
          }
          if (confirmPatch(window_, resources_, *proposal, gameFolder, newData) && proposal->write) {
            writePatch(proposal);
          }
        };
      },
      [this] { message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); updateStatus(); });
}

void MainWindow::writePatch(const std::shared_ptr<const PatchProposal>& proposal) {
  if (refuseWhileBusy()) return;
  const std::wstring output = wideFromUtf8(proposal->output);
  auto job = std::make_shared<PackJob>();
  const Watch watch = startProgress(job, resources_.format(IDS_PATCH_WRITING, {output}));
  const Language language = language_;
  worker_->start(
      [this, proposal, output, language, watch]() -> std::function<void()> {
        const PackResult result = pakw::writePatch(*proposal, language, watch);
        return [this, result, output] { finishPatch(result, output); };
      },
      [this] {
        endProgress();
        message(text(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR);
      });
}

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
