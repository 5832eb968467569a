// Pieces of the host layer's text handling that host_common.cpp shares
// with the per-platform files. Not for the commands: they use host.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/pak/messages/messages.h"

namespace pak_host::detail {

// One code page 932 character (1 or 2 bytes, well formed) appended to `out`
// in the output's encoding (UTF-8); false when it has no Unicode form.
bool displayCharacter(const char* bytes, size_t length, std::string& out);

// "\xNN" (capital hex digits).
std::string escapedByte(unsigned char byte);

// The Unicode name of character `c` ("WAVE DASH"), or empty when the host
// does not know it (POSIX asks ICU; Windows has no such call and knows the
// characters of known_character_names.h).
std::string characterName(uint32_t c);

// Why a host name holding character `c` cannot be stored: "has U+301C WAVE
// DASH (〜), which has no code page 932 form; use U+FF5E FULLWIDTH TILDE
// (～) instead", the advice only for the well-known pairs.
pak_tool::Message whyNotStorable(uint32_t c);

// Character `c` as UTF-8.
std::string utf8Of(uint32_t c);

// "path: reason", the path escaped for the terminal and the reason in the
// language of the system's words (setSystemTextLanguage).
std::string describe(const std::string& path, const pak_tool::Message& reason);

// The system's text of one failure as a Message: `english` in English,
// `japanese` in Japanese (systemReason(), and its Win32 twin of the last
// error).
pak_tool::Message systemTexts(const std::string& english, const std::string& japanese);

}  // namespace pak_host::detail
