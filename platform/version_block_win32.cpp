// A module's version block on Win32 (platform.h, versionValueOf). A file of
// its own: only a program that reads its version block imports version.dll.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace platform {

bool versionValueOf(ModuleHandle module, const char* name, std::string* value) {
  value->clear();
  const HMODULE instance = static_cast<HMODULE>(module);
  // The mapped resource itself, copied into a buffer of our own: the module
  // is already in memory, so no file is opened again (its path may hold any
  // character). VerQueryValueW reads a Unicode block in place and writes
  // nothing into it.
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16) /* RT_VERSION */);
  if (found == nullptr) return false;
  const DWORD size = SizeofResource(instance, found);
  HGLOBAL loaded = LoadResource(instance, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) return false;
  std::vector<unsigned char> block(size);
  std::memcpy(block.data(), data, size);

  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &length) ||
      translations == nullptr || length < sizeof(Translation)) {
    return false;
  }
  wchar_t table[32];
  wsprintfW(table, L"%04x%04x", translations[0].language, translations[0].codePage);
  const std::wstring query = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + wideFrom932(name);
  const wchar_t* text = nullptr;
  if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(const_cast<wchar_t**>(&text)),
                      &length) ||
      text == nullptr) {
    return false;
  }
  // The value ends at its NUL or at its counted length, whichever comes
  // first (resource compilers count it differently).
  std::wstring wide;
  for (UINT i = 0; i < length && text[i] != L'\0'; ++i) wide += text[i];
  if (wide.empty() || !exactly932From(wide, value)) {
    value->clear();
    return false;
  }
  return true;
}

}  // namespace platform
