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

std::string utf8From932(const std::string& text) {
  // wideFrom932 gives the code page's default character for a byte that is
  // none of its characters, as MultiByteToWideChar does.
  const std::wstring wide = platform::wideFrom932(text);
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], length, nullptr, nullptr);
  return out;
}

}  // namespace ocdata
