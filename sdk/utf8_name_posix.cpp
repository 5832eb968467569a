// UTF-8 to code page 932 with the platform's conversion (glibc's iconv),
// which accepts a conversion only when it reads back as the same text, as
// on Windows.
#include "platform/text_conversion_posix.h"
#include "sdk/name_text.h"

namespace ocdata {

bool codePage932FromUtf8(const char* utf8, std::string& out) { return platform::exact932FromUtf8(utf8, &out); }

}  // namespace ocdata
