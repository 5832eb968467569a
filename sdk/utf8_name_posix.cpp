// UTF-8 to code page 932 with the platform's conversion (glibc's iconv),
// which accepts a conversion only when it reads back as the same text, as
// on Windows.
#include "platform/platform.h"
#include "platform/text_conversion_posix.h"
#include "sdk/name_text.h"

namespace ocdata {

bool codePage932FromUtf8(const char* utf8, std::string& out) { return platform::exact932FromUtf8(utf8, &out); }

std::string utf8From932(const std::string& text) {
  // What converts as it stands; each sequence that is no character of the
  // code page (a lone lead byte, an unassigned pair) becomes U+FFFD.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    std::string part;
    size_t failedAt = 0;
    if (platform::utf8From932(text.substr(at), &part, &failedAt)) {
      out += part;
      break;
    }
    out += part;
    out += "\xEF\xBF\xBD";
    const unsigned char lead = static_cast<unsigned char>(text[at + failedAt]);
    at += failedAt + (platform::isLeadByte(lead) && at + failedAt + 1 < text.size() ? 2 : 1);
  }
  return out;
}

}  // namespace ocdata
