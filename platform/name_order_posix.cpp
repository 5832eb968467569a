// lstrcmpiA's ordering of names for the POSIX build: Windows' Japanese
// collation, in our own code (japanese_collation.h). The Win32 build asks
// Windows itself (platform_win32.cpp).
#include "platform/japanese_collation.h"
#include "platform/platform.h"

namespace platform {

int compareForOrdering(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return compareJapanese(a, b);
}

}  // namespace platform
