// Membership of one character in a set of characters, the code page's way.
// Shared by OCString::skipChars and nextToken.
#pragma once

#include <cstdint>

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

// A set of single-byte characters as a bitmap, for the loops that step over
// text a character at a time (skipChars, nextToken): the same answers as
// isCharInSet, without a call to the platform per character.
//
// Only a set without lead bytes can be held (one of tabs, spaces, line ends,
// separators, as every caller passes); for any other set `usable()` is
// false and the caller goes the way of isCharInSet.
class SingleByteSet {
 public:
  explicit SingleByteSet(const char* set);

  bool usable() const { return usable_; }

  // The first character at or after `p` (the start of a character) that is
  // not in the set, or the terminating NUL.
  const char* skip(const char* p) const {
    // A member is never a lead byte, so each member byte is one character.
    while (isMember(static_cast<unsigned char>(*p))) ++p;
    return p;
  }

  // The first character at or after `p` (the start of a character) that is
  // in the set, or the terminating NUL.
  const char* find(const char* p) const {
    for (;;) {
      const unsigned char byte = static_cast<unsigned char>(*p);
      if (byte == 0 || isMember(byte)) return p;
      // A lead byte and the byte after it are one character, unless the
      // NUL follows.
      p += (leads_[byte] && p[1] != '\0') ? 2 : 1;
    }
  }

 private:
  bool isMember(unsigned char byte) const { return (members_[byte >> 6] >> (byte & 63)) & 1; }

  const bool* leads_;  // the code page's lead bytes, by byte
  uint64_t members_[4] = {0, 0, 0, 0};
  bool usable_ = true;
};

}  // namespace text_internal
