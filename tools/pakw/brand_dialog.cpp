/*
 * Runs the dialog that gathers the paths and texts of a branded launcher and hands them to
 * pak_tool::brandLauncher. makeMyLauncher() puts a BrandState on its stack and passes its address
 * to brandProcedure, which keeps it in the dialog's user slot and gives it to browse() and make().
 * The controls themselves hold what was typed: browse() writes a picked path into a box, and
 * make() reads the boxes afresh at each press, so a refused attempt can be corrected and repeated.
 * The dialog ends on success or on Cancel.
 */
#include "tools/pakw/brand_dialog.h"

#include <shobjidl.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/brand_launcher.h"
#include "tools/pakw/dialogs.h"
#include "tools/pakw/resource_ids.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

struct BrandState {
  const Resources& resources;
  Language language;
  std::wstring suggestedLauncher;
};

std::wstring itemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const int length = GetWindowTextLengthW(item);
  // One place more than the text, since GetWindowTextLengthW leaves out the null that
  // GetWindowTextW writes: "abc" needs 4, and the resize below takes the string back to 3.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(item, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// An optional text of the version block: an empty box keeps the
// launcher's own.
std::optional<std::string> optionalText(HWND dialog, int id) {
  const std::wstring text = itemText(dialog, id);
  if (text.empty()) return std::nullopt;
  return utf8FromWide(text);
}

// The pak tool's problems, in the window's language, one a line.
class Collected : public pak_tool::OperationEvents {
 public:
  explicit Collected(Language language) : language_(language) {}
  // Called back while brandLauncher runs; make() shows the text only when the outcome is not Done.
  void report(pak_tool::Severity, const pak_tool::Message& message) override {
    text += wideFromUtf8(pak_tool::render(language_, message)) + L"\r\n";
  }
  std::wstring text;

 private:
  Language language_;
};

// An interface pointer released when it goes.
template <typename T>
struct Held {
  T* object = nullptr;
  // Covers the early returns in browse(): a pointer still null was not obtained and is skipped.
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

// The file picker of a Browse button, the shell's own as pakw's other
// pickers: an existing file for the launcher and the icon, a name to write
// for the new launcher. `filter` is "name|patterns|name|patterns".
void browse(HWND dialog, const BrandState& state, int box, UINT title, UINT filter, bool save) {
  Held<IFileDialog> picker;
  const HRESULT made =
      save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker.object))
           : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker.object));
  if (FAILED(made)) return;
  FILEOPENDIALOGOPTIONS options = 0;
  // The picker's default options are read first, so the flags are added to them and not put in
  // their place.
  picker.object->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | (save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST);
  picker.object->SetOptions(options);
  const std::wstring caption = state.resources.string(title);
  picker.object->SetTitle(caption.c_str());
  std::vector<std::wstring> parts;
  const std::wstring filters = state.resources.string(filter);
  // "A|*.a|B|*.b" splits into four parts, which the loop below pairs as A with *.a and B with *.b;
  // a last part without a partner is dropped.
  for (size_t at = 0;;) {
    const size_t bar = filters.find(L'|', at);
    parts.push_back(filters.substr(at, bar == std::wstring::npos ? std::wstring::npos : bar - at));
    if (bar == std::wstring::npos) break;
    at = bar + 1;
  }
  // The specs only point into the strings of `parts`, so `parts` has to be complete before this
  // and must outlive SetFileTypes.
  std::vector<COMDLG_FILTERSPEC> specs;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) specs.push_back({parts[i].c_str(), parts[i + 1].c_str()});
  if (!specs.empty()) picker.object->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  if (save) picker.object->SetDefaultExtension(L"exe");
  // Cancel is reported as a failure too, and the box then keeps its text.
  if (FAILED(picker.object->Show(dialog))) return;
  Held<IShellItem> item;
  if (FAILED(picker.object->GetResult(&item.object))) return;
  PWSTR path = nullptr;
  if (FAILED(item.object->GetDisplayName(SIGDN_FILESYSPATH, &path))) return;
  SetDlgItemTextW(dialog, box, path);
  // The shell allocated the path for the caller, who frees it once the box has its copy.
  CoTaskMemFree(path);
}

// Make: the same operation as `pak brand`. True when the launcher was
// written (the dialog then ends).
bool make(HWND dialog, const BrandState& state) {
  pak_tool::BrandOptions options;
  options.launcher = utf8FromWide(itemText(dialog, IDC_BRAND_LAUNCHER));
  options.output = utf8FromWide(itemText(dialog, IDC_BRAND_OUTPUT));
  options.productId = utf8FromWide(itemText(dialog, IDC_BRAND_PRODUCT_ID));
  options.icon = utf8FromWide(itemText(dialog, IDC_BRAND_ICON));
  // An empty box gives nullopt from here on, while the four above pass on an empty string.
  options.name = optionalText(dialog, IDC_BRAND_NAME);
  options.company = optionalText(dialog, IDC_BRAND_COMPANY);
  options.version = optionalText(dialog, IDC_BRAND_VERSION);
  options.copyright = optionalText(dialog, IDC_BRAND_COPYRIGHT);
  options.description = optionalText(dialog, IDC_BRAND_DESCRIPTION);
  const std::wstring caption = state.resources.string(IDS_BRAND_TITLE);
  if (options.launcher.empty() || options.output.empty()) {
    state.resources.messageBox(dialog, state.resources.string(IDS_BRAND_NEEDS_FILES), caption, MB_OK | MB_ICONWARNING);
    return false;
  }
  Collected events(state.language);
  pak_tool::BrandResult result;
  try {
    result = pak_tool::brandLauncher(options, events);
  } catch (const std::bad_alloc&) {
    // Caught here so that it does not unwind through Windows, which called the dialog procedure;
    // the dialog stays open.
    state.resources.messageBox(dialog, state.resources.string(IDS_OUT_OF_MEMORY), caption, MB_OK | MB_ICONERROR);
    return false;
  }
  if (result.outcome != pak_tool::Outcome::Done) {
    showReport(dialog, state.resources, caption, state.resources.string(IDS_BRAND_REFUSED), events.text);
    return false;
  }
  const auto say = [&](const char* key, const std::vector<std::string>& args) {
    return wideFromUtf8(pak_tool::render(state.language, key, args));
  };
  std::wstring done = say("brand.done", {options.output, options.productId, result.previousId});
  if (result.iconImages != 0) done += say("brand.done_icon", {std::to_string(result.iconImages)});
  done += L"\r\n\r\n" + say("brand.unsigned", {options.output});
  state.resources.messageBox(dialog, done, caption, MB_OK | MB_ICONINFORMATION);
  return true;
}

INT_PTR CALLBACK brandProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored it; earlier messages such as WM_SETFONT fall through to
  // FALSE.
  auto* state = reinterpret_cast<BrandState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<BrandState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetDlgItemTextW(dialog, IDC_BRAND_LAUNCHER, state->suggestedLauncher.c_str());
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (make(dialog, *state)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_BRAND_LAUNCHER_BROWSE:
          browse(dialog, *state, IDC_BRAND_LAUNCHER, IDS_BRAND_PICK_LAUNCHER, IDS_BRAND_FILTER_PROGRAMS, false);
          return TRUE;
        case IDC_BRAND_OUTPUT_BROWSE:
          browse(dialog, *state, IDC_BRAND_OUTPUT, IDS_BRAND_PICK_OUTPUT, IDS_BRAND_FILTER_PROGRAMS, true);
          return TRUE;
        case IDC_BRAND_ICON_BROWSE:
          browse(dialog, *state, IDC_BRAND_ICON, IDS_BRAND_PICK_ICON, IDS_BRAND_FILTER_ICONS, false);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void makeMyLauncher(HWND parent, const Resources& resources, Language language, const std::wstring& suggestedLauncher) {
  // Lives on this frame, which the modal dialog does not outlast.
  BrandState state{resources, language, suggestedLauncher};
  resources.dialog(IDD_BRAND, parent, brandProcedure, reinterpret_cast<LPARAM>(&state));
}

std::wstring kitLauncherBesidePakw() {
  std::vector<wchar_t> path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // 0 is a failure; a length equal to the buffer's size means the path was cut off.
  if (length == 0 || length >= path.size()) return L"";
  std::wstring folder(path.data(), length);
  const size_t cut = folder.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return L"";
  // cut + 1 keeps the separator: C:\kit\pakw.exe gives C:\kit\launcher.exe.
  const std::wstring launcher = folder.substr(0, cut + 1) + L"launcher.exe";
  return GetFileAttributesW(launcher.c_str()) != INVALID_FILE_ATTRIBUTES ? launcher : L"";
}

}  // namespace pakw
