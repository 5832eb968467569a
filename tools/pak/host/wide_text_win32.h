// UTF-8 host text and the UTF-16 of the wide Win32 calls, both ways
// (Windows build only). Not for the commands: they use host.h.
#pragma once

#include <string>

namespace pak_host::detail {

// UTF-8 as UTF-16. False when `text` is not UTF-8 (`wide` then holds
// U+FFFD where the bytes were).
bool wideFromUtf8(const std::string& text, std::wstring& wide);
std::wstring wideFromUtf8(const std::string& text);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(const wchar_t* wide, size_t length);
inline std::string utf8FromWide(const std::wstring& wide) { return utf8FromWide(wide.data(), wide.size()); }

}  // namespace pak_host::detail
