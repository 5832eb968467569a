/*
 * Runs the tool's modal windows (pack options, report, patch plan), its file and folder pickers,
 * and a modeless progress window. Each modal entry point builds a small state struct on its own
 * stack, passes its address as the dialog's creation parameter and blocks until the procedure
 * calls EndDialog, so the references in the struct stay good throughout. The procedures fill their
 * controls on WM_INITDIALOG and turn a button press into the result the entry point compares with
 * IDOK. The pickers share one ending that maps both cancellation and failure to an empty optional.
 * The progress window instead lives as long as its object and is fed by repeated calls to update.
 */
#include "tools/pakw/dialogs.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "file/pak_format.h"
#include "tools/pakw/figures.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

// ---- Pack options ------------------------------------------------------------

struct OptionsState {
  const Resources& resources;
  // The caller's own settings: read to fill the boxes and assigned only after OK with a valid
  // choice, so Cancel leaves them as they were.
  PackSettings& settings;
};

// The order is that of the rows fillOptions adds to the compression box, because a row number is
// used as an index here. A change of order has to be made in both places.
const Compression kCompressions[] = {Compression::Auto, Compression::Always, Compression::Never};

// Selections travel as row numbers, so the combo boxes must keep the order in which rows are
// added; a sorting style on one of them would break the mapping. The temporaries passed to
// CB_ADDSTRING may die after the call, since the box keeps its own copy of the text.
void fillOptions(HWND dialog, const OptionsState& state) {
  HWND version = GetDlgItem(dialog, IDC_OPTION_VERSION);
  // Row i is version i (pak_format.h): the selection is the version.
  for (const pak::VersionLayout& layout : pak::kVersions) {
    SendMessageW(version, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(layout.version).c_str()));
  }
  SendMessageW(version, CB_SETCURSEL, state.settings.version, 0);
  HWND compression = GetDlgItem(dialog, IDC_OPTION_COMPRESSION);
  for (UINT id : {IDS_COMPRESSION_AUTO, IDS_COMPRESSION_ALWAYS, IDS_COMPRESSION_NEVER}) {
    SendMessageW(compression, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.resources.string(id).c_str()));
  }
  // Turns the current setting back into its row: Compression::Always, for instance, matches at i =
  // 1 and selects the second row.
  for (int i = 0; i < 3; ++i) {
    if (kCompressions[i] == state.settings.compression) SendMessageW(compression, CB_SETCURSEL, i, 0);
  }
  HWND level = GetDlgItem(dialog, IDC_OPTION_LEVEL);
  // Ten rows from 0 to 9, so that the row number is the level itself and needs no table in either
  // direction.
  for (int l = 0; l <= 9; ++l) SendMessageW(level, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(l).c_str()));
  SendMessageW(level, CB_SETCURSEL, state.settings.level, 0);
}

INT_PTR CALLBACK optionsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; only the OK branch uses it, and that comes
  // after the boxes are filled.
  auto* state = reinterpret_cast<OptionsState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      fillOptions(dialog, *reinterpret_cast<OptionsState*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Collected in a local first, so that a choice turned down below leaves the caller's
        // settings untouched.
        PackSettings chosen;
        chosen.version = static_cast<uint32_t>(SendDlgItemMessageW(dialog, IDC_OPTION_VERSION, CB_GETCURSEL, 0, 0));
        chosen.compression = kCompressions[SendDlgItemMessageW(dialog, IDC_OPTION_COMPRESSION, CB_GETCURSEL, 0, 0) % 3];
        chosen.level = static_cast<int>(SendDlgItemMessageW(dialog, IDC_OPTION_LEVEL, CB_GETCURSEL, 0, 0));
        if (!packSettingsValid(chosen)) {
          state->resources.messageBox(dialog, state->resources.string(IDS_OPTIONS_INVALID),
                                      state->resources.string(IDS_APP_TITLE), MB_OK | MB_ICONWARNING);
          // Returning without EndDialog keeps the dialog open with the choices still in place, so
          // the user can correct them.
          return TRUE;
        }
        state->settings = chosen;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- Report ----------------------------------------------------------------------

struct ReportState {
  const std::wstring& caption;
  const std::wstring& headline;
  const std::wstring& details;
  ReportIcon icon;
};

// An edit control breaks lines at "\r\n" only.
std::wstring withCarriageReturns(const std::wstring& text) {
  // Expects bare "\n" in its input: "a\nb" becomes "a\r\nb", while a "\r\n" already there would
  // gain a second carriage return.
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

// The report's controls for its size: the icon at the top left, the
// headline beside it as tall as its wrapped text needs, the details below
// it down to the button at the bottom right.
void layoutReport(HWND dialog) {
  // MapDialogRect scales left and right by the font's horizontal unit and top and bottom by its
  // vertical one, which is why the button height sits in bottom. Only left and bottom are read
  // back.
  RECT units = {8, 8, 20, 14};  // margin, gap; icon; button height
  MapDialogRect(dialog, &units);
  const int margin = units.left;
  RECT client;
  GetClientRect(dialog, &client);
  HWND icon = GetDlgItem(dialog, IDC_REPORT_ICON);
  HWND headline = GetDlgItem(dialog, IDC_REPORT_HEADLINE);
  HWND details = GetDlgItem(dialog, IDC_REPORT_TEXT);
  HWND ok = GetDlgItem(dialog, IDOK);
  const int iconSize = GetSystemMetrics(SM_CXICON);
  MoveWindow(icon, margin, margin, iconSize, iconSize, TRUE);
  // With a margin of 12, an icon of 32 and a client width of 400, the text starts at 56 and is 400
  // - 56 - 12 = 332 wide.
  const int textLeft = margin * 2 + iconSize;
  const int textWidth = client.right - textLeft - margin;
  // The headline's height for its text wrapped to the width.
  wchar_t buffer[2048];
  GetWindowTextW(headline, buffer, 2048);
  HDC dc = GetDC(headline);
  // A fresh DC carries the system font, so the control's own font is selected before measuring;
  // otherwise the wrapping would be worked out for other letter widths. The old font goes back
  // before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(headline, WM_GETFONT, 0, 0)));
  // In a very narrow window textWidth can reach zero or below; the measuring rectangle is kept at
  // least one pixel wide.
  RECT needed = {0, 0, textWidth > 0 ? textWidth : 1, 0};
  // DT_CALCRECT draws nothing and only extends the rectangle's bottom to fit the wrapped text.
  // DT_NOPREFIX measures an ampersand as a character of its own.
  DrawTextW(dc, buffer, -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(headline, dc);
  int headlineHeight = needed.bottom - needed.top;
  // A one-line headline still takes the icon's height, so the details begin below both.
  if (headlineHeight < iconSize) headlineHeight = iconSize;
  MoveWindow(headline, textLeft, margin, textWidth, headlineHeight, TRUE);
  RECT button;
  // The button keeps the width it already has. The rectangle is in screen coordinates, which does
  // not matter for a difference.
  GetWindowRect(ok, &button);
  const int buttonWidth = button.right - button.left;
  const int buttonHeight = units.bottom;
  const int buttonTop = client.bottom - margin - buttonHeight;
  MoveWindow(ok, client.right - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight, TRUE);
  const int detailsTop = margin * 2 + headlineHeight;
  // The details get what is left between headline and button. With a client height of 300, a
  // margin of 12, a button height of 23 and a headline of 32, the button's top is 265, the details
  // start at 56 and are 265 - 12 - 56 = 197 high. When nothing is left, the height is held at
  // zero.
  const int detailsHeight = buttonTop - margin - detailsTop;
  MoveWindow(details, margin, detailsTop, client.right - 2 * margin, detailsHeight > 0 ? detailsHeight : 0, TRUE);
}

LPCWSTR systemIcon(ReportIcon icon) {
  switch (icon) {
    case ReportIcon::Warning:
      return IDI_WARNING;
    case ReportIcon::Error:
      return IDI_ERROR;
    case ReportIcon::Information:
      break;
  }
  // Reached for Information and for a value outside the cases above.
  return IDI_INFORMATION;
}

INT_PTR CALLBACK reportProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* state = reinterpret_cast<const ReportState*>(lParam);
      SetWindowTextW(dialog, state->caption.c_str());
      SendDlgItemMessageW(dialog, IDC_REPORT_ICON, STM_SETICON,
                          reinterpret_cast<WPARAM>(LoadIconW(nullptr, systemIcon(state->icon))), 0);
      // Which icon, for the tests, which read it from another process: 1
      // information, 2 warning, 3 error.
      SetWindowLongPtrW(GetDlgItem(dialog, IDC_REPORT_ICON), GWLP_USERDATA, static_cast<LONG_PTR>(state->icon) + 1);
      SetDlgItemTextW(dialog, IDC_REPORT_HEADLINE, state->headline.c_str());
      SetDlgItemTextW(dialog, IDC_REPORT_TEXT, withCarriageReturns(state->details).c_str());
      // Comes after the headline is set, because its height is measured from the text in the
      // control.
      layoutReport(dialog);
      // Returning FALSE from WM_INITDIALOG tells the dialog manager to leave the focus set here;
      // with TRUE it would choose a control itself.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_SIZE:
      // A new width wraps the headline differently, so the whole layout is worked out again rather
      // than just stretched.
      layoutReport(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      // The smallest size is given in dialog units, so it grows with the dialog's font.
      RECT smallest = {0, 0, 200, 100};
      MapDialogRect(dialog, &smallest);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = {smallest.right, smallest.bottom};
      return TRUE;
    }
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL. Both ways out end alike, as showReport does
      // not look at the result.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- A patch's plan --------------------------------------------------------------

struct PatchState {
  const Resources& resources;
  const PatchProposal& proposal;
  const std::wstring& gameFolder;
  const std::wstring& newData;
};

// Only a carried file gets past the switch, and it has two possible reasons: the replaced archive
// serves it, or the name in file.longer accounts for it. Names of archives are converted from
// UTF-8, whereas names of files go through wideFromStored.
std::wstring whyText(const Resources& resources, const PatchProposal& proposal, const PatchFile& file) {
  switch (file.why) {
    case PatchWhy::New:
      return resources.string(IDS_PATCH_WHY_NEW);
    case PatchWhy::Changed:
      return resources.string(IDS_PATCH_WHY_CHANGED);
    case PatchWhy::Carried:
      break;
  }
  return file.servedByReplaced ? resources.format(IDS_PATCH_WHY_REPLACED, {wideFromUtf8(proposal.replaced)})
                               : resources.format(IDS_PATCH_WHY_LONGER, {wideFromStored(file.longer)});
}

void insertColumn(HWND list, int at, const std::wstring& title, int width) {
  // The message structure wants a writable pointer, hence the copy. For an empty title &text[0]
  // still points at a terminator.
  std::wstring text = title;
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.cx = width;
  column.pszText = &text[0];
  column.iSubItem = at;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&column));
}

// Column 0 inserts the row and the other columns only fill an existing one, so a row's column 0
// has to be set first. Rows must be added in ascending order to a list that does not sort itself,
// or the row number would no longer point at the item just inserted.
void setCell(HWND list, int row, int column, const std::wstring& value) {
  std::wstring text = value;
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = &text[0];
  if (column == 0) {
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  } else {
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
}

void fillPatchPlan(HWND dialog, const PatchState& state) {
  const Resources& resources = state.resources;
  const PatchProposal& proposal = state.proposal;
  const std::wstring name = wideFromUtf8(proposal.patchName);
  const std::wstring headline =
      proposal.write ? resources.format(IDS_PATCH_HEADLINE, {name, state.gameFolder, state.newData})
                     : resources.format(IDS_PATCH_NOTHING_DIFFERS, {state.newData, state.gameFolder});
  SetDlgItemTextW(dialog, IDC_PATCH_HEADLINE, headline.c_str());
  SetDlgItemTextW(dialog, IDC_PATCH_NAME, name.c_str());
  // Builds up to two sentences: one when an archive is replaced, one when the patch sorts ahead of
  // another, joined by a space if both apply. If neither does, the general text stands in.
  std::wstring place;
  if (!proposal.replaced.empty()) place = resources.format(IDS_PATCH_REPLACES, {wideFromUtf8(proposal.replaced)});
  if (!proposal.sortsAheadOf.empty()) {
    if (!place.empty()) place += L" ";
    place += resources.format(IDS_PATCH_AHEAD, {wideFromUtf8(proposal.sortsAheadOf)});
  }
  if (place.empty()) place = resources.string(IDS_PATCH_PLACE_ANY);
  SetDlgItemTextW(dialog, IDC_PATCH_PLACE, place.c_str());

  HWND list = GetDlgItem(dialog, IDC_PATCH_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  RECT room;
  GetClientRect(list, &room);
  // Leaves room for a vertical scroll bar, so that a long list does not need a horizontal one as
  // well. The second column takes the remainder: from 601 pixels the first gets 200 and the second
  // 401, with no pixel lost to rounding.
  const int width = room.right - room.left - GetSystemMetrics(SM_CXVSCROLL);
  insertColumn(list, 0, resources.string(IDS_COLUMN_NAME), width / 3);
  insertColumn(list, 1, resources.string(IDS_PATCH_COLUMN_WHY), width - width / 3);
  int row = 0;
  for (const PatchFile& file : proposal.files) {
    setCell(list, row, 0, wideFromStored(file.name));
    setCell(list, row, 1, whyText(resources, proposal, file));
    ++row;
  }
  const std::wstring counts =
      resources.format(IDS_PATCH_COUNTS, {groupedNumber(proposal.newFiles), groupedNumber(proposal.changed),
                                          groupedNumber(proposal.carried), groupedNumber(proposal.unchanged)});
  SetDlgItemTextW(dialog, IDC_PATCH_COUNTS, counts.c_str());
  SetDlgItemTextW(dialog, IDC_PATCH_NOTES, withCarriageReturns(wideFromUtf8(proposal.report.text())).c_str());
  if (!proposal.write) {
    // Nothing to write: no patch to name or place, and only the way out.
    for (int id : {IDC_PATCH_NAME_LABEL, IDC_PATCH_NAME, IDC_PATCH_PLACE_LABEL, IDC_PATCH_PLACE}) {
      ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    }
    HWND write = GetDlgItem(dialog, IDOK);
    // Hiding alone would leave the button enabled, so it is disabled too. Enter is then moved to
    // the other button by DM_SETDEFID, and patchProcedure also ignores IDOK when there is nothing
    // to write.
    EnableWindow(write, FALSE);
    ShowWindow(write, SW_HIDE);
    SetDlgItemTextW(dialog, IDCANCEL, resources.string(IDS_PATCH_CLOSE).c_str());
    SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
  } else {
    SetFocus(GetDlgItem(dialog, IDOK));
  }
}

INT_PTR CALLBACK patchProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      fillPatchPlan(dialog, *reinterpret_cast<const PatchState*>(lParam));
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // FALSE keeps the focus that fillPatchPlan has set.
      return FALSE;
    case WM_COMMAND: {
      // The pointer is stored only after the plan is filled in, so a command that a control sends
      // during filling finds null here; hence the test before use.
      const auto* state = reinterpret_cast<const PatchState*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (LOWORD(wParam) == IDOK && state != nullptr && state->proposal.write) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

// ---- Pickers ---------------------------------------------------------------------

template <class T>
struct Released {
  // Holds one COM reference, given up by the destructor on every way out of a function. The
  // address goes to calls that return an object, so it should be filled once only, and a Released
  // must not be copied, as both copies would release the same reference.
  T* object = nullptr;
  ~Released() {
    if (object != nullptr) object->Release();
  }
};

// Shows a file dialog set up by the caller; the path chosen, or nothing
// when it was cancelled or names no file-system path.
std::optional<std::wstring> shownAndChosen(IFileDialog* dialog, HWND parent) {
  // Cancelling is reported as a failed HRESULT, so it takes the same way out as a real error.
  if (FAILED(dialog->Show(parent))) return std::nullopt;
  Released<IShellItem> item;
  if (FAILED(dialog->GetResult(&item.object))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item.object->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  std::wstring chosen(path);
  // The shell allocates the path and leaves it to the caller to free, which is done once the text
  // has been copied.
  CoTaskMemFree(path);
  return chosen;
}

std::optional<std::wstring> runFileDialog(HWND parent, const std::wstring& title, bool folders,
                                          const Resources* resources, const std::wstring& start = L"") {
  Released<IFileOpenDialog> dialog;
  // Needs COM initialised on the calling thread. If the dialog cannot be created, the caller gets
  // the same empty result as for a cancelled one.
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.object)))) {
    return std::nullopt;
  }
  // The present options are read first and added to, so the dialog's other defaults stay in force.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.object->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
  if (folders) options |= FOS_PICKFOLDERS;
  else options |= FOS_FILEMUSTEXIST;
  dialog.object->SetOptions(options);
  if (!title.empty()) dialog.object->SetTitle(title.c_str());
  if (!start.empty()) {
    Released<IShellItem> folder;
    // A start folder that cannot be resolved is no error: the dialog then opens wherever it would
    // by itself.
    if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(&folder.object)))) {
      dialog.object->SetFolder(folder.object);
    }
  }
  std::wstring pak;
  std::wstring all;
  // Folder picking passes no resources and so gets no file filters.
  if (resources != nullptr) {
    pak = resources->string(IDS_FILTER_PAK);
    all = resources->string(IDS_FILTER_ALL);
    const COMDLG_FILTERSPEC filters[] = {{pak.c_str(), L"*.pak"}, {all.c_str(), L"*.*"}};
    dialog.object->SetFileTypes(2, filters);
  }
  return shownAndChosen(dialog.object, parent);
}

}  // namespace

// True exactly when valid settings were accepted and written to the reference; a false result
// means they are unchanged.
bool editPackSettings(HWND parent, const Resources& resources, PackSettings& settings) {
  OptionsState state{resources, settings};
  return resources.dialog(IDD_OPTIONS, parent, optionsProcedure, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

void showReport(HWND parent, const Resources& resources, const std::wstring& caption, const std::wstring& headline,
                const std::wstring& details, ReportIcon icon) {
  ReportState state{caption, headline, details, icon};
  resources.dialog(IDD_REPORT, parent, reportProcedure, reinterpret_cast<LPARAM>(&state));
}

// Only asks; no file is written here. With proposal.write false the result is false whatever the
// user presses, since IDOK is not accepted then.
bool confirmPatch(HWND parent, const Resources& resources, const PatchProposal& proposal,
                  const std::wstring& gameFolder, const std::wstring& newData) {
  PatchState state{resources, proposal, gameFolder, newData};
  return resources.dialog(IDD_PATCH_PLAN, parent, patchProcedure, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

std::optional<std::wstring> pickFolder(HWND parent, const std::wstring& title, const std::wstring& start) {
  return runFileDialog(parent, title, true, nullptr, start);
}

std::optional<std::wstring> pickArchive(HWND parent, const Resources& resources) {
  // The empty title leaves the dialog with its own standard one.
  return runFileDialog(parent, L"", false, &resources);
}

std::optional<std::wstring> pickArchiveToWrite(HWND parent, const Resources& resources, const std::wstring& proposed) {
  Released<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.object)))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.object->GetOptions(&options);
  // The question about an archive there is the pack's own (one question).
  options = (options | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST) & ~FOS_OVERWRITEPROMPT;
  dialog.object->SetOptions(options);
  const std::wstring title = resources.string(IDS_PICK_PACK_OUTPUT);
  dialog.object->SetTitle(title.c_str());
  const std::wstring pak = resources.string(IDS_FILTER_PAK);
  const std::wstring all = resources.string(IDS_FILTER_ALL);
  const COMDLG_FILTERSPEC filters[] = {{pak.c_str(), L"*.pak"}, {all.c_str(), L"*.*"}};
  dialog.object->SetFileTypes(2, filters);
  dialog.object->SetDefaultExtension(L"pak");
  // Splits the proposal at its last separator: "D:\games\new.pak" is cut at index 8 into the
  // folder "D:\games" and the name "new.pak". Without a separator the whole text is the name and
  // no folder is set.
  const size_t cut = proposed.find_last_of(L"\\/");
  if (cut != std::wstring::npos) {
    Released<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(proposed.substr(0, cut).c_str(), nullptr, IID_PPV_ARGS(&folder.object)))) {
      dialog.object->SetFolder(folder.object);
    }
  }
  dialog.object->SetFileName((cut == std::wstring::npos ? proposed : proposed.substr(cut + 1)).c_str());
  return shownAndChosen(dialog.object, parent);
}

// ---- Progress --------------------------------------------------------------------

ProgressDialog::ProgressDialog(HWND parent, const Resources& resources, const std::wstring& what,
                               std::function<void()> onCancel)
    : resources_(resources), onCancel_(std::move(onCancel)) {
  // WM_INITDIALOG runs inside this call and stores the object's address in the window, before
  // dialog_ has its value. The object must therefore stay at the same address while the window
  // exists.
  dialog_ = resources.modelessDialog(IDD_PROGRESS, parent, procedure, reinterpret_cast<LPARAM>(this));
  // Without a window the object remains usable: setCaption, update and the destructor test dialog_
  // and do nothing.
  if (dialog_ == nullptr) return;
  SetDlgItemTextW(dialog_, IDC_PROGRESS_WHAT, what.c_str());
  SetDlgItemTextW(dialog_, IDC_PROGRESS_FIGURES, resources.string(IDS_PROGRESS_STARTING).c_str());
  // The bar counts in thousandths, whatever the total, so large 64-bit amounts need not fit its
  // range.
  SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 1000);
  ShowWindow(dialog_, SW_SHOW);
}

void ProgressDialog::setCaption(const std::wstring& caption) {
  if (dialog_ != nullptr) SetWindowTextW(dialog_, caption.c_str());
}

ProgressDialog::~ProgressDialog() {
  // Windows destroys a window only from the thread that created it, so the object has to be
  // destroyed on the thread that constructed it.
  if (dialog_ != nullptr) DestroyWindow(dialog_);
}

void ProgressDialog::update(uint64_t done, uint64_t total, double seconds, const std::wstring& item) {
  // After a cancel, late updates are dropped so that they do not overwrite the cancelling text.
  if (dialog_ == nullptr || cancelled_) return;
  // The item's text is set only when it changes, which spares a repaint on each of many updates
  // for one item.
  if (item != item_) {
    item_ = item;
    SetDlgItemTextW(dialog_, IDC_PROGRESS_ITEM, item_.c_str());
  }
  // Keeps the unsigned total - done below from wrapping round to a huge number when more is
  // reported than was announced.
  if (done > total) done = total;
  // An empty job counts as complete and fills the bar. Otherwise 3 of 8 gives 3000 / 8 = 375
  // thousandths.
  const auto position = total == 0 ? 1000 : static_cast<WPARAM>(done * 1000 / total);
  SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETPOS, position, 0);
  // An average over the given seconds, not a momentary speed: 300 of 900 done in 6 seconds gives
  // 50 a second, and the 600 left then take 12 seconds. At zero seconds the rate is 0, which the
  // estimate below tests before dividing.
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::wstring figures;
  // In this mode the figures are plain counts, with neither rate nor time left.
  if (names_) {
    figures = resources_.format(IDS_PROGRESS_NAMES, {groupedNumber(done), groupedNumber(total)});
  } else if (done >= total) {
    figures = resources_.format(IDS_PROGRESS_FIGURES_DONE, {amountText(done, resources_), amountText(total, resources_)});
  } else {
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0;
    figures = resources_.format(IDS_PROGRESS_FIGURES,
                                {amountText(done, resources_), amountText(total, resources_),
                                 amountText(static_cast<uint64_t>(rate), resources_), durationText(left, resources_)});
  }
  SetDlgItemTextW(dialog_, IDC_PROGRESS_FIGURES, figures.c_str());
}

void ProgressDialog::cancel() {
  // A second cancel does nothing, so onCancel_ is called at most once. The flag is set before the
  // callback, which means a call back into cancel or update from there returns at once.
  if (cancelled_) return;
  cancelled_ = true;
  EnableWindow(GetDlgItem(dialog_, IDCANCEL), FALSE);
  SetDlgItemTextW(dialog_, IDC_PROGRESS_FIGURES, resources_.string(IDS_CANCELLING).c_str());
  // Cancelling only passes the request on; the window stays, with its button disabled, until the
  // object is destroyed.
  if (onCancel_) onCancel_();
}

// Cancel is noticed only while the thread that created the window dispatches messages. There is no
// EndDialog here, because that is for modal dialogs; this window is closed by the destructor.
INT_PTR CALLBACK ProgressDialog::procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  // Messages that come before WM_INITDIALOG find a null pointer, hence the test below.
  auto* self = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (self != nullptr && message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    self->cancel();
    return TRUE;
  }
  return FALSE;
}

}  // namespace pakw
