// The window class the launcher looks for when a second copy starts: the
// "Name" setting of game.ini in the Windows directory, section 設定.
#pragma once

#include <string>

namespace game_ini {

// The launcher's default, as UTF-16, when the file, the section or the key
// is missing.
std::wstring windowClassName();

}  // namespace game_ini
