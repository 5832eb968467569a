// The one text-conversion module of the Win32 builds: code page 932, UTF-16
// and UTF-8, each way, whatever the system's ANSI code page is. The
// system's text is code page 932 bytes; handing those bytes to an `A` call
// would make Windows read them in the user's ANSI code page (1252, 936,
// 949, 65001...), which garbles Japanese text and misreads file names.
// Every call that passes text to Windows converts it here, explicitly, and
// uses the `W` form; the pak tool's host paths and messages are UTF-8 and
// reach Windows through here too.
//
// Win32 builds only (windows.h stays inside the .cpp).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

constexpr unsigned kCodePage932 = 932;

// ---- Code page 932 and UTF-16 ------------------------------------------------

// The UTF-16 reading of code page 932 text, as MultiByteToWideChar(932, 0)
// gives it: what every `A` call does with its text under code page 932. A
// byte sequence that is no character of the code page becomes the code
// page's default character there, exactly as in the `A` calls. Null gives
// the empty text.
std::wstring wideFrom932(const char* text);
std::wstring wideFrom932(const std::string& text);

// The same, refusing: false when `text` is not code page 932 text (a lead
// byte without its trail byte, a pair with no character); `wide` is then
// empty.
bool exactWideFrom932(const std::string& text, std::wstring* wide);

// The code page 932 form of `text`, character for character: false when a
// character has none (no best-fit replacement and no default character is
// accepted, and the bytes must read back as the same characters), and
// `out` is then left empty.
bool exactly932From(const std::wstring& text, std::string* out);

// The code page 932 form of `text` as WideCharToMultiByte(932, 0) gives it:
// characters without a form become their best fit or the default character,
// as in every `A` call that returns text under code page 932.
std::string lossy932From(const std::wstring& text);

// ---- UTF-8 and UTF-16 -------------------------------------------------------

// UTF-8 as UTF-16. False when `text` is not UTF-8 (`wide` then holds
// U+FFFD where the bytes were).
bool wideFromUtf8(const std::string& text, std::wstring* wide);
std::wstring wideFromUtf8(const std::string& text);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(const wchar_t* wide, size_t length);
inline std::string utf8FromWide(const std::wstring& wide) { return utf8FromWide(wide.data(), wide.size()); }

// ---- UTF-8 and code page 932 ------------------------------------------------

// The code page 932 form of UTF-8 text, character for character: false
// when `utf8` is not UTF-8 or a character has no exact form (as
// exactly932From); `out` is then empty.
bool exactly932FromUtf8(const std::string& utf8, std::string* out);

// ---- Comparing UTF-16 text ---------------------------------------------------

// CompareStringOrdinal(a, b, ignoring case) == CSTR_EQUAL: the same units
// once each is taken to its upper case by the system's table (no locale,
// no collation).
bool equalOrdinalNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace platform
