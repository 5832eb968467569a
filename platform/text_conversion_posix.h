// The one text-conversion module of the POSIX builds: code page 932 and
// UTF-8, each way, through glibc's iconv ("CP932", Windows' table), with
// the exact-form checks the Win32 build makes (wide_text_win32.h). The
// POSIX platform layer names files on disk in UTF-8 through it; the pak
// tool's host layer and the SDK convert names with it.
//
// POSIX builds only.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Code page 932 text as UTF-8. False at the first byte sequence that is no
// character of the code page: `out` then holds the conversion of what came
// before it, and `*failedAt` (when given) the sequence's offset in `text`.
bool utf8From932(const std::string& text, std::string* out, size_t* failedAt = nullptr);

// The code page 932 form of UTF-8 text, character for character: false
// when `utf8` is not UTF-8 or a character has no exact form (glibc takes a
// few characters only as a best fit, such as U+301C WAVE DASH as 0x8160,
// which reads back as U+FF5E: the bytes must read back as the same text);
// `out` is then empty.
bool exact932FromUtf8(const std::string& utf8, std::string* out);

// The same where every character without a form, and every byte that is
// not UTF-8, becomes `?`.
std::string lossy932FromUtf8(const std::string& utf8);

}  // namespace platform
