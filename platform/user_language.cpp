// The rule both builds share for the user's language (platform.h).
#include "platform/platform.h"

namespace platform {

bool localeIsJapanese(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    return value[0] == 'j' && value[1] == 'a';
  }
  return false;
}

}  // namespace platform
