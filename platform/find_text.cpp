// _mbsstr for both builds. Wine's _mbsstr is a byte search (it finds "\" at
// the trail byte of 0x95 0x5C), while the code page's rule is that a match
// begins at the first byte of a character; stepping whole characters here
// keeps that rule on every platform.
#include <cstring>

#include "platform/platform.h"

namespace platform {

const char* findText(const char* text, const char* find) {
  const size_t findLength = strlen(find);
  if (findLength == 0) return text;
  for (const char* p = text; *p != '\0'; p = charNext(p)) {
    if (*p == *find && strncmp(p, find, findLength) == 0) return p;
  }
  return nullptr;
}

}  // namespace platform
