/*
 * Writes and removes the current user's registry values that tie `.pak` to one program.
 * associate() fills the program id's key tree first and only then gives the extension that id, so
 * a failure in the tree leaves the extension's default as it was. unassociate() deletes the tree,
 * the "Open with" value and the extension's default. Both read that default through valueOf before
 * they change it, and both end by telling the shell, even after a failure.
 */
#include "tools/pakw/association.h"

#include <windows.h>

#include <shlobj.h>

#include "tools/pakw/resource_ids.h"

namespace pakw {

namespace {

const wchar_t kClasses[] = L"Software\\Classes";
const wchar_t kProgramId[] = L"OCGame.PakArchive";
const wchar_t kExtension[] = L"Software\\Classes\\.pak";

bool setValue(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  // REG_SZ data is counted in bytes with its ending null: "open" is (4 + 1) * 2 = 10.
  const LONG result = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

std::wstring valueOf(const wchar_t* path, const wchar_t* name) {
  wchar_t text[256];
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return {};
  return text;
}

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

bool associate(const std::wstring& program, const Resources& resources) {
  const std::wstring id = std::wstring(kClasses) + L"\\" + kProgramId;
  // The chain stops at the first value refused; those written before it stay in the registry until
  // unassociate() deletes the tree.
  bool ok = setValue(id, nullptr, resources.string(IDS_ASSOC_TYPE)) &&
            setValue(id + L"\\DefaultIcon", nullptr, quoted(program) + L",0") &&
            setValue(id + L"\\shell", nullptr, L"open") &&
            setValue(id + L"\\shell\\open\\command", nullptr, quoted(program) + L" \"%1\"") &&
            setValue(id + L"\\shell\\extract", nullptr, resources.string(IDS_ASSOC_EXTRACT)) &&
            setValue(id + L"\\shell\\extract\\command", nullptr, quoted(program) + L" --extract \"%1\"") &&
            setValue(std::wstring(kExtension) + L"\\OpenWithProgids", kProgramId, L"");
  // Another program's `.pak` stays its own.
  const std::wstring current = valueOf(kExtension, nullptr);
  if (ok && (current.empty() || current == kProgramId)) ok = setValue(kExtension, nullptr, kProgramId);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return ok;
}

bool unassociate() {
  const std::wstring id = std::wstring(kClasses) + L"\\" + kProgramId;
  LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, id.c_str());
  // A tree already gone counts as success, so a second call is no failure.
  bool ok = result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kExtension) + L"\\OpenWithProgids").c_str(), 0, KEY_SET_VALUE,
                    &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, kProgramId);
    RegCloseKey(key);
  }
  if (valueOf(kExtension, nullptr) == kProgramId &&
      RegOpenKeyExW(HKEY_CURRENT_USER, kExtension, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    // A null name is the key's default value; OpenWithProgids below the key stays for other
    // programs.
    result = RegDeleteValueW(key, nullptr);
    ok = ok && result == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return ok;
}

}  // namespace pakw
