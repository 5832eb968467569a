/*
 * Answers for POSIX systems whether the user's interface language is Japanese, by handing three
 * locale variables of the environment to localeIsJapanese().
 */
#include <cstdlib>

#include "tools/pak/messages/language.h"

namespace pak_tool {

// The order of the arguments is the order of precedence that POSIX gives these variables: LC_ALL
// overrides LC_MESSAGES, which overrides LANG. Any of the three pointers is null when its variable
// is unset, so localeIsJapanese() has to accept null.
bool userInterfaceIsJapanese() {
  return localeIsJapanese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace pak_tool
