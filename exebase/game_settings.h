// The launcher's two settings, read from game.ini in the Windows directory as
// the code page 932 bytes the engine and the window search take.
//
// Under code page 932 the result is, byte for byte, what
// GetPrivateProfileStringA(section, key, default, buffer, 100, "game.ini")
// gives: the same file, the same rules for spaces, quotes, sections, missing
// keys and the cut to 99 bytes. That call reads the file in the user's ANSI
// code page, though, so on any other Windows it would misread the Japanese
// text; here the file is read as code page 932 (the platform's way of
// reading a profile file without a signature) on every Windows.
//
// Win32 builds only.
#pragma once

#include <optional>
#include <string>

namespace game_settings {

// A setting holds at most this many bytes; the profile call's buffer has
// one more for the terminating zero.
constexpr size_t kMaxSettingBytes = 99;

// The value of `key` in `section` of a profile file whose bytes are
// `fileBytes` (none: the file does not exist), or `defaultValue` when the
// file, the section or the key is missing. Section, key and default are
// code page 932 text; the result holds at most kMaxSettingBytes bytes.
std::string settingFrom(const std::optional<std::string>& fileBytes, const char* section, const char* key,
                        const char* defaultValue);

// The same for game.ini in the Windows directory, section "設定".
std::string readGameSetting(const char* key, const char* defaultValue);

}  // namespace game_settings
