// Text between pakw's three encodings: UTF-16 for every Win32 call, UTF-8
// for the pak tool's host paths and messages, and code page 932 for entry
// names, converted with that code page's table whatever the system's ANSI
// code page is.
#pragma once

#include <string>

#include "platform/wide_text_win32.h"

namespace pakw {

// The conversions themselves are the platform's (platform/wide_text_win32.h).
using platform::utf8FromWide;
using platform::wideFromUtf8;

// A stored name as a person reads it. Bytes that are no code page 932 text
// (an archive is outside data) show as \xNN, so that two names that differ
// only there still look different.
std::wstring wideFromStored(const std::string& stored);

}  // namespace pakw
