#include <windows.h>

#include "tools/pak/messages/language.h"

namespace pak_tool {

// The interface language, not the code page or the formats: a Japanese
// user of an English Windows with the Japanese code page for old programs
// reads English menus, and so gets English here.
bool userInterfaceIsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

}  // namespace pak_tool
