// UTF-8 to code page 932 through UTF-16, refusing invalid UTF-8 and
// characters without an exact code page 932 form.
#include <windows.h>

#include <cstring>

#include "platform/wide_text_win32.h"
#include "sdk/name_text.h"

namespace ocdata {

bool codePage932FromUtf8(const char* utf8, std::string& out) {
  out.clear();
  const int length = static_cast<int>(strlen(utf8));
  if (length == 0) return true;
  const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, nullptr, 0);
  if (wide <= 0) return false;
  std::wstring text(static_cast<size_t>(wide), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, &text[0], wide) != wide) return false;
  return platform::exactly932From(text, &out);
}

}  // namespace ocdata
