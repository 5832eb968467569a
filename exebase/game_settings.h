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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace game_settings {

// A setting holds at most this many bytes; the profile call's buffer has
// one more for the terminating zero.
constexpr size_t kMaxSettingBytes = 99;

// Where a profile file's bytes come from, front to back: fills up to
// `room` bytes of `dest` and says how many, 0 at the end (or when reading
// fails, which ends the text there).
using ByteSource = std::function<size_t(char* dest, size_t room)>;

// The value of `key` in `section` of the profile file read from `file`
// (null: the file does not exist), or `defaultValue` when the file, the
// section or the key is missing. Section, key and default are code page 932
// text; the result holds at most kMaxSettingBytes bytes. The file is read
// in pieces only as far as the answer needs, and no line is kept whole, so
// memory stays bounded (some 200 KiB) whatever the file's size or its
// lines' length; nothing here throws but std::bad_alloc of that little.
std::string settingFrom(const ByteSource* file, const char* section, const char* key, const char* defaultValue);

// The same for a file whose bytes are `fileBytes` (none: the file does not
// exist), handed over `pieceBytes` at a time (for tests of the pieces'
// edges).
std::string settingFrom(const std::optional<std::string>& fileBytes, const char* section, const char* key,
                        const char* defaultValue, size_t pieceBytes = SIZE_MAX);

// The same for game.ini in the Windows directory, section "設定".
std::string readGameSetting(const char* key, const char* defaultValue);

}  // namespace game_settings
