// Checks and conversions of the names the SDK is given.
#pragma once

#include <string>

namespace ocdata {

// True when `text` is code page 932 text: every lead byte followed by a
// trail byte, and none of the bytes that are no character of the code page
// on their own (0x80, 0xA0, 0xFD-0xFF).
bool isCodePage932Text(const char* text);

// The code page 932 form of the UTF-8 text `utf8`, character for
// character. False when the text is not UTF-8 or has a character without a
// code page 932 form (no best fit is taken).
bool codePage932FromUtf8(const char* utf8, std::string& out);

// The UTF-8 form of the code page 932 text `text` (a name from an archive
// or a listing). Bytes that are no character of the code page become
// U+FFFD, so that the result is always UTF-8.
std::string utf8From932(const std::string& text);

}  // namespace ocdata
