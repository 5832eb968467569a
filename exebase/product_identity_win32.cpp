#include "exebase/product_identity.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/wide_text_win32.h"

std::string readOwnProductId(HINSTANCE instance) {
  // The mapped resource itself, copied into a buffer of our own: the module
  // is already in memory, so no file is opened again (its path may hold any
  // character). VerQueryValueW reads a Unicode block in place and writes
  // nothing into it.
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16) /* RT_VERSION */);
  if (found == nullptr) return {};
  const DWORD size = SizeofResource(instance, found);
  HGLOBAL loaded = LoadResource(instance, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) return {};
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
    return {};
  }
  wchar_t query[64];
  wsprintfW(query, L"\\StringFileInfo\\%04x%04x\\ProductIdentifier", translations[0].language,
            translations[0].codePage);
  const wchar_t* text = nullptr;
  if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(const_cast<wchar_t**>(&text)), &length) ||
      text == nullptr) {
    return {};
  }
  // The value ends at its NUL or at its counted length, whichever comes
  // first (resource compilers count it differently).
  std::wstring wide;
  for (UINT i = 0; i < length && text[i] != L'\0'; ++i) wide += text[i];
  std::string identifier;
  if (wide.empty() || !platform::exactly932From(wide, &identifier)) return {};
  return identifier;
}
