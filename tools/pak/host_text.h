// Pieces of the host layer's text handling that host_common.cpp shares
// with the per-platform files. Not for the commands: they use host.h.
#pragma once

#include <cstddef>
#include <string>

namespace pak_host::detail {

// One code page 932 character (1 or 2 bytes, well formed) appended to `out`
// in the output's encoding; false when it has no form there.
bool displayCharacter(const char* bytes, size_t length, std::string& out);

// "\xNN" (capital hex digits).
std::string escapedByte(unsigned char byte);

}  // namespace pak_host::detail
