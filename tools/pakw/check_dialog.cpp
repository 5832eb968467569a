/*
 * Shows the outcome of a check in a modal dialog: a headline, a short list of archives and a
 * filterable list of names. showCheck() lends a CheckState to procedure(), and fill() converts the
 * view into state.rows once. From then on refill() alone rebuilds `shown`, the row numbers that
 * pass the filter in their order, and the names list asks for its cells through LVN_GETDISPINFOW
 * as it draws, so a list row means state.rows[state.shown[row]]. layout() works from the controls
 * alone, at the start and whenever the size changes.
 */
#include "tools/pakw/check_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "tools/pakw/archive_model.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

struct Row {
  std::wstring cells[3];  // name, from, note
  bool problem = false;
};

struct CheckState {
  const Resources& resources;
  const std::wstring& headline;
  const CheckView& view;
  ReportIcon icon;
  std::vector<Row> rows;
  std::vector<size_t> shown;  // rows that the filter lets through, in the order chosen
  int column = -1;            // -1: as check gives them
  bool ascending = true;
  std::wstring cell;          // handed to the list last
  HIMAGELIST images = nullptr;
};

std::wstring folded(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::wstring textOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(control, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The rows the filter (on any cell, without regard to case) lets through;
// problems first whatever the order, then as the column chosen orders them.
void refill(HWND dialog, CheckState& state) {
  const std::wstring wanted = folded(textOf(GetDlgItem(dialog, IDC_CHECK_FILTER)));
  state.shown.clear();
  for (size_t i = 0; i < state.rows.size(); ++i) {
    const Row& row = state.rows[i];
    bool match = wanted.empty();
    // One cell that holds the text is enough, so a word of the note finds the row as well as a
    // part of the name.
    for (const std::wstring& cell : row.cells) match = match || folded(cell).find(wanted) != std::wstring::npos;
    if (match) state.shown.push_back(i);
  }
  // `shown` starts in the order of `rows` and the sort is stable, so equal rows keep the order
  // check gave them, also when no column is chosen and only the problems move up.
  std::stable_sort(state.shown.begin(), state.shown.end(), [&](size_t a, size_t b) {
    const Row& x = state.rows[a];
    const Row& y = state.rows[b];
    if (x.problem != y.problem) return x.problem;
    if (state.column < 0) return false;
    const int order = compareNatural(x.cells[state.column], y.cells[state.column]);
    // Both tests are strict: equal cells must give false either way, or the sort has no valid
    // order.
    return state.ascending ? order < 0 : order > 0;
  });
  HWND names = GetDlgItem(dialog, IDC_CHECK_NAMES);
  // No items are inserted; the list learns only their number and asks for the words later. The
  // repaint after it is needed because the same number of rows may now be other rows.
  ListView_SetItemCountEx(names, static_cast<int>(state.shown.size()), 0);
  InvalidateRect(names, nullptr, TRUE);
}

void addColumn(HWND list, int at, const std::wstring& title, int width, int format = LVCFMT_LEFT) {
  // pszText wants a writable pointer, hence the copy; the list keeps its own text, so the copy may
  // go at the end.
  std::wstring text = title;
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
  column.fmt = format;
  column.cx = width;
  column.pszText = &text[0];
  column.iSubItem = at;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&column));
}

void addRow(HWND list, int row, const std::vector<std::wstring>& cells, int image) {
  // Cell 0 inserts the item and carries the image; the other cells can be set only on an item that
  // exists, so the order matters.
  for (size_t c = 0; c < cells.size(); ++c) {
    std::wstring text = cells[c];
    LVITEMW item = {};
    item.mask = LVIF_TEXT | (c == 0 ? LVIF_IMAGE : 0);
    item.iItem = row;
    item.iSubItem = static_cast<int>(c);
    item.iImage = image;
    item.pszText = &text[0];
    SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
  }
}

// A text control as tall as its words need at `width`.
int heightFor(HWND control, int width) {
  const std::wstring text = textOf(control);
  // 0 tells layout() to leave the control no room, not even a gap.
  if (text.empty()) return 0;
  HDC dc = GetDC(control);
  // A fresh DC has the system font, so the control's own is chosen for the measuring and the old
  // one put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT needed = {0, 0, width > 0 ? width : 1, 0};
  // DT_CALCRECT draws nothing and only fits the rectangle to the text; DT_NOPREFIX measures an &
  // as a character of its own.
  DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return needed.bottom - needed.top;
}

void layout(HWND dialog) {
  RECT units = {8, 4, 14, 10};  // margin, gap; button height, label height
  MapDialogRect(dialog, &units);
  const int margin = units.left;
  const int gap = units.top;
  RECT client;
  GetClientRect(dialog, &client);
  const int iconSize = GetSystemMetrics(SM_CXICON);
  const int width = client.right - 2 * margin;
  MoveWindow(GetDlgItem(dialog, IDC_CHECK_ICON), margin, margin, iconSize, iconSize, TRUE);
  const int textLeft = 2 * margin + iconSize;
  const int textWidth = client.right - textLeft - margin;
  int y = margin;
  for (int id : {IDC_CHECK_HEADLINE, IDC_CHECK_PRODUCT}) {
    HWND control = GetDlgItem(dialog, id);
    const int height = heightFor(control, textWidth);
    MoveWindow(control, textLeft, y, textWidth, height, TRUE);
    if (height > 0) y += height + gap;
  }
  // Short texts may end above the icon's bottom, and the lists start below both: with margin 12,
  // icon 32 and gap 6, y is at least 50.
  if (y < margin + iconSize + gap) y = margin + iconSize + gap;
  const int label = units.bottom;
  const int button = units.right;
  // The archives: a few rows; the names: the rest.
  MoveWindow(GetDlgItem(dialog, IDC_CHECK_ARCHIVES_LABEL), margin, y, width, label, TRUE);
  y += label + gap;
  const int archivesHeight = label * 5;
  MoveWindow(GetDlgItem(dialog, IDC_CHECK_ARCHIVES), margin, y, width, archivesHeight, TRUE);
  y += archivesHeight + gap;
  MoveWindow(GetDlgItem(dialog, IDC_CHECK_NAMES_LABEL), margin, y + 2, width / 2, label, TRUE);
  MoveWindow(GetDlgItem(dialog, IDC_CHECK_FILTER), margin + width / 2, y, width - width / 2, label + 4, TRUE);
  y += label + 4 + gap;
  // The counts beside the button at the bottom, wrapped when they must be.
  HWND ok = GetDlgItem(dialog, IDOK);
  RECT place;
  GetWindowRect(ok, &place);
  const int buttonWidth = place.right - place.left;
  HWND summary = GetDlgItem(dialog, IDC_CHECK_SUMMARY);
  const int summaryWidth = width - buttonWidth - margin;
  const int summaryHeight = std::max(heightFor(summary, summaryWidth), button);
  // From here the places are reckoned upwards from the bottom edge: the counts, then the detail
  // box. The names list gets what is left between that and y, or no height when nothing is left.
  const int bottom = client.bottom - margin - summaryHeight;
  MoveWindow(summary, margin, bottom, summaryWidth, summaryHeight, TRUE);
  MoveWindow(ok, client.right - margin - buttonWidth, client.bottom - margin - button, buttonWidth, button, TRUE);
  // The chosen row's words whole, three lines, above the counts.
  const int detailHeight = label * 3 + 4;
  const int detailTop = bottom - gap - detailHeight;
  MoveWindow(GetDlgItem(dialog, IDC_CHECK_DETAIL), margin, detailTop, width, detailHeight, TRUE);
  const int namesHeight = detailTop - gap - y;
  MoveWindow(GetDlgItem(dialog, IDC_CHECK_NAMES), margin, y, width, namesHeight > 0 ? namesHeight : 0, TRUE);
  // Columns in the room there is: the last one takes what is left.
  const int scroll = GetSystemMetrics(SM_CXVSCROLL);
  HWND archives = GetDlgItem(dialog, IDC_CHECK_ARCHIVES);
  const int room = width - scroll - 4;
  ListView_SetColumnWidth(archives, 0, label * 3);
  ListView_SetColumnWidth(archives, 1, (room - label * 3) / 2);
  // The third column takes the remainder, so no pixel is lost to the halving: room 501 and label
  // 20 give 60, 220 and 221.
  ListView_SetColumnWidth(archives, 2, room - label * 3 - (room - label * 3) / 2);
  HWND names = GetDlgItem(dialog, IDC_CHECK_NAMES);
  ListView_SetColumnWidth(names, 0, room * 3 / 10);
  ListView_SetColumnWidth(names, 1, room * 15 / 100);
  // About 30, 15 and 55 percent, the last by subtraction: room 333 gives 99, 49 and 185.
  ListView_SetColumnWidth(names, 2, room - room * 3 / 10 - room * 15 / 100);
}

// The row chosen, its cells one a line, in the box under the list.
void showDetail(HWND dialog, const CheckState& state) {
  HWND names = GetDlgItem(dialog, IDC_CHECK_NAMES);
  const int row = ListView_GetNextItem(names, -1, LVNI_FOCUSED);
  std::wstring text;
  // The row is -1 when none has the focus, and the box is then emptied. The upper bound covers a
  // focus beyond the end of a list the filter has shortened.
  if (row >= 0 && static_cast<size_t>(row) < state.shown.size()) {
    const Row& chosen = state.rows[state.shown[static_cast<size_t>(row)]];
    for (const std::wstring& cell : chosen.cells) {
      if (cell.empty()) continue;
      if (!text.empty()) text += L"\r\n";
      text += cell;
    }
  }
  SetDlgItemTextW(dialog, IDC_CHECK_DETAIL, text.c_str());
}

LPCWSTR systemIcon(ReportIcon icon) {
  return icon == ReportIcon::Warning ? IDI_WARNING : icon == ReportIcon::Error ? IDI_ERROR : IDI_INFORMATION;
}

void fill(HWND dialog, CheckState& state) {
  const Resources& resources = state.resources;
  const CheckView& view = state.view;
  SetWindowTextW(dialog, resources.string(IDS_TITLE_CHECK).c_str());
  SendDlgItemMessageW(dialog, IDC_CHECK_ICON, STM_SETICON,
                      reinterpret_cast<WPARAM>(LoadIconW(nullptr, systemIcon(state.icon))), 0);
  // Which icon, for the tests (as the report keeps it, dialogs.cpp).
  SetWindowLongPtrW(GetDlgItem(dialog, IDC_CHECK_ICON), GWLP_USERDATA, static_cast<LONG_PTR>(state.icon) + 1);
  SetDlgItemTextW(dialog, IDC_CHECK_HEADLINE, state.headline.c_str());
  std::wstring product = wideFromUtf8(view.product);
  for (const std::string& message : view.report.messages) {
    if (!product.empty()) product += L"\n";
    product += wideFromUtf8(message);
  }
  SetDlgItemTextW(dialog, IDC_CHECK_PRODUCT, product.c_str());
  SetDlgItemTextW(dialog, IDC_CHECK_ARCHIVES_LABEL, wideFromUtf8(view.archivesHeading).c_str());
  SetDlgItemTextW(dialog, IDC_CHECK_NAMES_LABEL, wideFromUtf8(view.namesHeading).c_str());
  SetDlgItemTextW(dialog, IDC_CHECK_SUMMARY, wideFromUtf8(view.summary).c_str());
  const std::wstring cue = resources.string(IDS_FILTER_CUE);
  SendDlgItemMessageW(dialog, IDC_CHECK_FILTER, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));

  const int small = GetSystemMetrics(SM_CXSMICON);
  state.images = ImageList_Create(small, small, ILC_COLOR32 | ILC_MASK, 1, 1);
  // The only image, at index 0: problem rows and damaged archives use it, the others I_IMAGENONE.
  // The image list copies the icon, and a shared one is not destroyed by its user.
  ImageList_AddIcon(state.images, static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, small, small, LR_SHARED)));

  // Starting widths in dialog units; layout() sets the final ones.
  RECT units = {100, 40, 0, 0};
  MapDialogRect(dialog, &units);
  HWND archives = GetDlgItem(dialog, IDC_CHECK_ARCHIVES);
  ListView_SetExtendedListViewStyle(archives, LVS_EX_FULLROWSELECT);
  ListView_SetImageList(archives, state.images, LVSIL_SMALL);
  addColumn(archives, 0, L"#", units.top / 2 + small, LVCFMT_RIGHT);
  addColumn(archives, 1, resources.string(IDS_CHECK_COLUMN_ARCHIVE), units.left * 2);
  addColumn(archives, 2, resources.string(IDS_CHECK_COLUMN_FACTS), units.left * 2);
  for (size_t a = 0; a < view.archives.size(); ++a) {
    const CheckView::Archive& archive = view.archives[a];
    addRow(archives, static_cast<int>(a), {std::to_wstring(a + 1), wideFromUtf8(archive.name), wideFromUtf8(archive.facts)},
           archive.damaged ? 0 : I_IMAGENONE);
  }

  HWND names = GetDlgItem(dialog, IDC_CHECK_NAMES);
  ListView_SetExtendedListViewStyle(names, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  ListView_SetImageList(names, state.images, LVSIL_SMALL);
  addColumn(names, 0, resources.string(IDS_COLUMN_NAME), units.left * 2);
  addColumn(names, 1, resources.string(IDS_CHECK_COLUMN_FROM), units.left);
  addColumn(names, 2, resources.string(IDS_CHECK_COLUMN_NOTE), units.left * 3);
  for (const CheckView::Row& row : view.rows) {
    Row shown;
    // The name is stored bytes and goes through wideFromStored; the other two cells are UTF-8.
    shown.cells[0] = row.name.empty() ? L"" : wideFromStored(row.name);
    shown.cells[1] = wideFromUtf8(row.from);
    shown.cells[2] = wideFromUtf8(row.note);
    shown.problem = row.problem;
    state.rows.push_back(std::move(shown));
  }
  // The order counts: refill() needs the rows, layout() measures texts and sizes columns that must
  // exist, and row 0 can be chosen only once the list has its count.
  refill(dialog, state);
  layout(dialog);
  // The first row chosen: the first problem, when there is one.
  if (!state.shown.empty()) ListView_SetItemState(names, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  showDetail(dialog, state);
}

INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<CheckState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // Stored before fill(), which changes the list's focus: the LVN_ITEMCHANGED that follows
      // finds the state through this slot.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      fill(dialog, *reinterpret_cast<CheckState*>(lParam));
      SetFocus(GetDlgItem(dialog, IDC_CHECK_NAMES));
      // FALSE keeps the focus just set; TRUE would let Windows give it to a control of its own
      // choice.
      return FALSE;
    case WM_SIZE:
      layout(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      RECT smallest = {0, 0, 240, 200};
      MapDialogRect(dialog, &smallest);
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {smallest.right, smallest.bottom};
      return TRUE;
    }
    case WM_NOTIFY: {
      if (state == nullptr) break;
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      // The archives list holds its own texts, so only the names list is answered.
      if (header.idFrom != IDC_CHECK_NAMES) break;
      if (header.code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= state->shown.size()) return TRUE;
        const Row& row = state->rows[state->shown[static_cast<size_t>(item.iItem)]];
        if ((item.mask & LVIF_IMAGE) != 0 && item.iSubItem == 0) item.iImage = row.problem ? 0 : I_IMAGENONE;
        if ((item.mask & LVIF_TEXT) != 0 && item.iSubItem >= 0 && item.iSubItem < 3 && item.pszText != nullptr) {
          state->cell = row.cells[item.iSubItem];
          // Cuts the cell to the list's buffer, its null included; showDetail() gives the whole
          // text.
          lstrcpynW(item.pszText, state->cell.c_str(), item.cchTextMax);
        }
        return TRUE;
      }
      if (header.code == LVN_ITEMCHANGED) {
        showDetail(dialog, *state);
        return TRUE;
      }
      if (header.code == LVN_COLUMNCLICK) {
        const int column = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
        // A first click on a column sorts upwards, the next on the same column turns it: from -1,
        // clicks on 1, 1, 2 give up, down, up. No click leads back to -1.
        state->ascending = state->column == column ? !state->ascending : true;
        state->column = column;
        refill(dialog, *state);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_CHECK_FILTER && HIWORD(wParam) == EN_CHANGE && state != nullptr) {
        refill(dialog, *state);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // OK, Enter, Esc and the close box end alike, as there is nothing to take back.
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void showCheck(HWND parent, const Resources& resources, const std::wstring& headline, const CheckView& view,
               ReportIcon icon) {
  // Holds references to the headline and the view, which must last until the dialog has closed.
  CheckState state{resources, headline, view, icon, {}, {}, -1, true, {}, nullptr};
  resources.dialog(IDD_CHECK, parent, procedure, reinterpret_cast<LPARAM>(&state));
  // Only after the dialog, whose lists draw from it; still null when fill() did not run.
  if (state.images != nullptr) ImageList_Destroy(state.images);
}

}  // namespace pakw
