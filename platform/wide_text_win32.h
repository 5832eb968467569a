// Code page 932 text to and from UTF-16 for the wide Win32 calls, whatever
// the system's ANSI code page is. The system's text is code page 932 bytes;
// handing those bytes to an `A` call would make Windows read them in the
// user's ANSI code page (1252, 936, 949, 65001...), which garbles Japanese
// text and misreads file names. Every call that passes text to Windows
// converts it here, explicitly, and uses the `W` form.
//
// Win32 builds only.
#pragma once

#include <string>

namespace platform {

constexpr unsigned kCodePage932 = 932;

// The UTF-16 reading of code page 932 text, as MultiByteToWideChar(932, 0)
// gives it: what every `A` call does with its text under code page 932. A
// byte sequence that is no character of the code page becomes the code
// page's default character there, exactly as in the `A` calls. Null gives
// the empty text.
std::wstring wideFrom932(const char* text);
std::wstring wideFrom932(const std::string& text);

// The code page 932 form of `text`, character for character: false when a
// character has none (no best-fit replacement and no default character is
// accepted), and `out` is then left empty.
bool exactly932From(const std::wstring& text, std::string* out);

// The code page 932 form of `text` as WideCharToMultiByte(932, 0) gives it:
// characters without a form become their best fit or the default character,
// as in every `A` call that returns text under code page 932.
std::string lossy932From(const std::wstring& text);

}  // namespace platform
