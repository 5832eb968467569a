/*
 * Finds menus, dialogs and strings through find, which gives a pointer to the raw resource, and
 * hands templates to the Windows calls that build from memory. string walks a string table block
 * itself, and format fills in the pattern string returns.
 */
#include "tools/pakw/resources.h"

#include <vector>

namespace pakw {

namespace {

const LANGID kFallback = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

}  // namespace

const void* Resources::find(LPCWSTR type, LPCWSTR name) const {
  HRSRC found = FindResourceExW(instance_, type, name, language_);
  if (found == nullptr) found = FindResourceExW(instance_, type, name, kFallback);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(instance_, found);
  // The pointer leads into the loaded module: nobody frees it, and it holds while the module stays
  // loaded.
  return loaded == nullptr ? nullptr : LockResource(loaded);
}

std::wstring Resources::string(UINT id) const {
  // Strings are stored 16 to a block: block id/16+1 holds, for each of its
  // ids in turn, a length and that many UTF-16 units.
  const auto* block = static_cast<const WCHAR*>(find(RT_STRING, MAKEINTRESOURCEW(id / 16 + 1)));
  if (block == nullptr) return {};
  // Id 35 is in block 35/16+1 = 3 at place 35%16 = 3, so three strings are skipped, each by its
  // length unit plus its text.
  for (UINT i = 0; i < id % 16; ++i) block += 1 + *block;
  return std::wstring(block + 1, *block);
}

std::wstring Resources::format(UINT id, std::initializer_list<std::wstring> arguments) const {
  const std::wstring pattern = string(id);
  std::vector<DWORD_PTR> values;
  // Pointers into the caller's strings, which outlive the call below;
  // FORMAT_MESSAGE_ARGUMENT_ARRAY has them read as an array, not a va_list.
  for (const std::wstring& argument : arguments) values.push_back(reinterpret_cast<DWORD_PTR>(argument.c_str()));
  LPWSTR text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, pattern.c_str(),
      0, 0, reinterpret_cast<LPWSTR>(&text), 0, reinterpret_cast<va_list*>(values.empty() ? nullptr : values.data()));
  // An empty result has length 0 too; after a failure the pattern is shown with its %1 unreplaced.
  if (length == 0 || text == nullptr) return pattern;
  // Line breaks as the string table has them: Wine's FormatMessage turns
  // "\n" into "\r\n", Windows' does not.
  std::wstring result;
  for (DWORD i = 0; i < length; ++i) {
    if (text[i] == L'\r' && i + 1 < length && text[i + 1] == L'\n') continue;
    result += text[i];
  }
  LocalFree(text);
  return result;
}

HMENU Resources::menu(UINT id) const {
  const void* menu = find(RT_MENU, MAKEINTRESOURCEW(id));
  return menu == nullptr ? nullptr : LoadMenuIndirectW(menu);
}

INT_PTR Resources::dialog(UINT id, HWND parent, DLGPROC procedure, LPARAM parameter) const {
  const void* dialog = find(RT_DIALOG, MAKEINTRESOURCEW(id));
  // DialogBoxIndirectParamW also gives -1 when it fails, so callers have one value to test for.
  if (dialog == nullptr) return -1;
  return DialogBoxIndirectParamW(instance_, static_cast<LPCDLGTEMPLATEW>(dialog), parent, procedure, parameter);
}

HWND Resources::modelessDialog(UINT id, HWND parent, DLGPROC procedure, LPARAM parameter) const {
  const void* dialog = find(RT_DIALOG, MAKEINTRESOURCEW(id));
  if (dialog == nullptr) return nullptr;
  return CreateDialogIndirectParamW(instance_, static_cast<LPCDLGTEMPLATEW>(dialog), parent, procedure, parameter);
}

int Resources::messageBox(HWND parent, const std::wstring& text, const std::wstring& caption, UINT flags) const {
  return MessageBoxExW(parent, text.c_str(), caption.c_str(), flags, language_);
}

}  // namespace pakw
