// Text for Windows: the game's code page 932 bytes as UTF-16, converted
// with code page 932 itself rather than the user's ANSI code page, so the
// game reads the same on a Windows of any language.
#pragma once

#include <string>

namespace wide_text {

// Bytes that are not code page 932 text become the conversion's
// substitute character, never a failure.
std::wstring from932(const std::string& text);

}  // namespace wide_text
