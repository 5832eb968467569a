// UTF-8 to code page 932 through UTF-16, refusing invalid UTF-8 and
// characters without an exact code page 932 form.
#include "platform/wide_text_win32.h"
#include "sdk/name_text.h"

namespace ocdata {

bool codePage932FromUtf8(const char* utf8, std::string& out) { return platform::exactly932FromUtf8(utf8, &out); }

std::string utf8From932(const std::string& text) {
  // wideFrom932 gives the code page's default character for a byte that is
  // none of its characters, as MultiByteToWideChar does.
  return platform::utf8FromWide(platform::wideFrom932(text));
}

}  // namespace ocdata
