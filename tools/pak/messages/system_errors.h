// The system's own reasons for a failed call (access denied, no such file,
// disk full, sharing violation...) as catalogue keys, so that a Japanese
// sentence says them in Japanese whatever the system's language. Only the
// common codes have keys; a caller says the rest in the system's own words
// (strerror, FormatMessage).
#pragma once

#include <cstdint>
#include <optional>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

// An errno value (POSIX, and the C runtime on Windows) as a Message
// ("system.errno.enoent"); none for a value without a key.
std::optional<Message> errnoReason(int value);

// A Win32 error code (GetLastError) as a Message ("system.win32.access_denied");
// none for a code without a key.
std::optional<Message> win32Reason(uint32_t code);

}  // namespace pak_tool
