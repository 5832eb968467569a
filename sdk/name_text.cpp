/*
 * Walks a byte string once, character by character, stopping at the first byte that code page 932
 * does not allow.
 */
#include "sdk/name_text.h"

#include "platform/platform.h"

namespace ocdata {

bool isCodePage932Text(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (platform::isLeadByte(*p)) {
      ++p;
      // A lead byte at the very end meets the terminator here.
      if (*p == 0 || !platform::isTrailByte(*p)) return false;
      continue;
    }
    if (*p == 0x80 || *p == 0xA0 || *p >= 0xFD) return false;
  }
  return true;
}

}  // namespace ocdata
