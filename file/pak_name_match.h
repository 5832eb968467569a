// The match of a requested name against an archive entry's name.
#pragma once

// 1 when `entryName` begins with `request`, else 0. The comparison covers
// exactly the bytes of `request` (a.ini.bak matches a.ini; the empty request
// matches every entry; an empty entry name only the empty request). It
// walks code page 932 characters: a lead byte and the byte after it are one
// character, compared whole. Case is folded for A-Z / a-z and for the
// full-width Latin letters (0x8260-0x8279 / 0x8281-0x829A), and for nothing
// else: not the full-width Greek or Cyrillic letters, not the half-width
// katakana. The code is the same in every build; it does not ask the
// runtime, whose folding differs between platforms. Null counts as empty.
int archiveNameMatches(const char* entryName, const char* request);

#include <cstddef>
#include <string>

// The name with the letters the match folds turned to small letters,
// character by character as the match walks it (a lead byte and the byte
// after it, not the NUL, are one character): the first `length` bytes of
// `name`, or fewer at its first NUL. For a request that is code page 932
// text (every lead byte followed by a trail byte), archiveNameMatches(name,
// request) is 1 exactly when the folded name begins with the folded
// request, byte for byte: a sorted table of folded names answers the
// lookup by a search instead of a walk over every entry.
std::string foldedArchiveName(const char* name, size_t length);

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The same test, prepared once for a request and then put to many entry
// names as they lie in an archive's index: `length` bytes without a
// terminator (the name ends at its first NUL, or after `length` bytes).
// The answer is archiveNameMatches' for the name so ended.
//
// A request of single-byte characters only (the usual case) is compared
// eight bytes at a time, each word folded with a few word operations, the
// last eight bytes of the request first: names of one folder share their
// beginnings and differ towards the end. A request that holds a lead byte
// takes the character walk of archiveNameMatches.
class ArchiveNameMatcher {
 public:
  // `request`: null counts as empty. The text is copied.
  explicit ArchiveNameMatcher(const char* request);

  bool matches(const unsigned char* name, size_t length) const {
    // A name shorter than the request ends before it (at the latest at
    // `length`, where the name's end counts as a NUL) and cannot match.
    if (length < count_) return false;
    if (!wordwise_) return matchesByCharacters(name, length);
    // Single-byte characters only: the name matches when its first count_
    // bytes fold to the folded request. A lead byte or a NUL in the name
    // never folds to a byte of such a request, so neither can slip through.
    // The words overlap where count_ is no multiple of 8.
    const size_t last = count_ - 8;
    if (foldWord(loadWord(name + last)) != loadWord(folded_.data() + last)) return false;
    for (size_t i = 0; i < last; i += 8) {
      if (foldWord(loadWord(name + i)) != loadWord(folded_.data() + i)) return false;
    }
    return true;
  }

 private:
  // Eight bytes at once: every byte A-Z becomes a-z, every other byte
  // (those of 0x80 and above included) stays. For each byte, bit 7 of
  // `atLeastA` is set when its low seven bits are 'A' or above, bit 7 of
  // `aboveZ` when they are above 'Z'; neither sum carries into the next
  // byte.
  static uint64_t foldWord(uint64_t bytes) {
    constexpr uint64_t kEveryByte = 0x0101010101010101ull;
    const uint64_t low7 = bytes & (kEveryByte * 0x7F);
    const uint64_t atLeastA = low7 + kEveryByte * (0x80 - 'A');
    const uint64_t aboveZ = low7 + kEveryByte * (0x7F - 'Z');
    const uint64_t capital = atLeastA & ~aboveZ & ~bytes & (kEveryByte * 0x80);
    return bytes | (capital >> 2);  // bit 7 >> 2 is 0x20, 'a' - 'A'
  }
  static uint64_t loadWord(const void* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  bool matchesByCharacters(const unsigned char* name, size_t length) const;

  std::string request_;  // as given
  std::string folded_;   // A-Z as a-z
  size_t count_ = 0;     // bytes of the request
  // Single-byte characters only and at least 8 bytes: compared by words.
  bool wordwise_ = false;
};
