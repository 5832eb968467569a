// Membership of one character in a set of characters, the code page's way.
// Shared by OCString::skipChars and nextToken.
#pragma once

#include "platform/platform.h"

namespace text_internal {

// Whether the character at `p` (not the NUL) is one of the characters of
// `set`. A lead byte followed by a byte that is not the NUL is one character
// of two bytes, and it belongs to the set only when the set holds the same two
// bytes as one character; a single byte belongs only when the set holds it as
// a character of its own (never as the trail byte of a double-byte one).
inline bool isCharInSet(const char* p, const char* set) {
  const unsigned char lead = static_cast<unsigned char>(p[0]);
  unsigned code = lead;
  if (platform::isLeadByte(lead) && p[1] != '\0') {
    code = code * 256u + static_cast<unsigned char>(p[1]);
  }
  return platform::findChar(set, code) != nullptr;
}

}  // namespace text_internal
