// The rules of code page 932 (Shift_JIS), for both builds: the same results
// as the Win32 calls they stand in for (IsDBCSLeadByte, _ismbbtrail,
// CharNextA, CharPrevA, _mbsicmp, _mbsnbcpy, _mbschr) give under code page
// 932, whatever the system's ANSI code page is. codepage_test.cpp holds both
// builds to one table; under Wine, codepage_differential_test.cpp holds them
// to the real calls on random text when the ANSI code page is 932.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/platform.h"

namespace platform {

bool isLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

unsigned foldForLookup(unsigned code) {
  // Full-width Latin capitals A-Z and small letters a-z in code page 932.
  constexpr unsigned kFullWidthCapitalA = 0x8260;
  constexpr unsigned kFullWidthCapitalZ = 0x8279;
  constexpr unsigned kFullWidthSmallA = 0x8281;
  if (code >= 'A' && code <= 'Z') return code + ('a' - 'A');
  if (code >= kFullWidthCapitalA && code <= kFullWidthCapitalZ) return code - kFullWidthCapitalA + kFullWidthSmallA;
  return code;
}

namespace {

unsigned char byteAt(const char* p) { return static_cast<unsigned char>(*p); }

// The code of the character at `p` (a byte, or lead * 256 + trail) and its
// size in bytes. A lead byte before the NUL is a character of its own.
unsigned codeAt(const char* p, size_t* size) {
  if (isLeadByte(byteAt(p)) && p[1] != '\0') {
    *size = 2;
    return (static_cast<unsigned>(byteAt(p)) << 8) | byteAt(p + 1);
  }
  *size = 1;
  return byteAt(p);
}

// The code `_mbsicmp` compares for the character at `p`: as codeAt, but a
// lead byte before the NUL counts as lead * 256, as if the NUL were its
// trail byte. So "\x81" sorts after every single-byte character, the
// half-width katakana 0xA0-0xDF and the bytes 0xFD-0xFF included. (The
// runtime then steps over the NUL as well; here the walk ends at it.)
unsigned comparedCodeAt(const char* p, size_t* size) {
  if (isLeadByte(byteAt(p)) && p[1] == '\0') {
    *size = 1;
    return static_cast<unsigned>(byteAt(p)) << 8;
  }
  return codeAt(p, size);
}

struct Fold {
  unsigned short from;
  unsigned short to;
};

const Fold kDoubleByteFolds[] = {
#include "platform/codepage_932_fold_table.inc"
};

// The lower-case form of a character code, as the runtime's multibyte
// comparison takes it: A-Z become a-z; of the double-byte characters those of
// the table; nothing else (the half-width katakana are not folded).
// The lead bytes of the characters in kDoubleByteFolds: a character with
// any other lead byte has no lower-case form, and the table need not be
// searched for it.
struct FoldedLeadBytes {
  bool lead[256] = {};
  FoldedLeadBytes() {
    for (const Fold& fold : kDoubleByteFolds) lead[fold.from >> 8] = true;
  }
};

const FoldedLeadBytes& foldedLeadBytes() {
  static const FoldedLeadBytes table;
  return table;
}

unsigned lowerCase(unsigned code) {
  if (code >= 'A' && code <= 'Z') return code + ('a' - 'A');
  if (code < 0x100 || !foldedLeadBytes().lead[(code >> 8) & 0xFF]) return code;
  const Fold* end = std::end(kDoubleByteFolds);
  const Fold* hit = std::lower_bound(std::begin(kDoubleByteFolds), end, code,
                                     [](const Fold& f, unsigned c) { return f.from < c; });
  return (hit != end && hit->from == code) ? hit->to : code;
}

}  // namespace

const char* charNext(const char* p) {
  if (*p == '\0') return p;
  if (isLeadByte(byteAt(p)) && p[1] != '\0') return p + 2;
  return p + 1;
}

namespace {

// Bytes of a run of lead bytes that ends just before `p`, not counting
// bytes before `start`.
size_t leadRunBefore(const char* start, const char* p) {
  size_t run = 0;
  while (p - run > start && isLeadByte(byteAt(p - run - 1))) ++run;
  return run;
}

// Whether `p` begins a character when characters are stepped from `start`
// (a character start itself), in text without a NUL before `p`. The byte
// before a run of lead bytes is a character of its own or the second byte
// of one, so the run begins a character; inside it the characters are
// pairs of bytes, so `p` begins one when the run before it has an even
// number of bytes.
bool beginsCharacter(const char* start, const char* p) { return leadRunBefore(start, p) % 2 == 0; }

}  // namespace

const char* charPrev(const char* start, const char* p) {
  if (p <= start) return start;
  // A NUL before `p` ends the walk early: take the walk itself then. The
  // search for it is much faster than a walk over the same bytes.
  if (std::memchr(start, '\0', static_cast<size_t>(p - start)) != nullptr) {
    while (*start != '\0' && start < p) {
      const char* next = charNext(start);
      if (next >= p) break;
      start = next;
    }
    return start;
  }
  // The character before `p` begins at the byte before it, or, when that
  // byte is the second byte of a pair, one byte earlier.
  const char* last = p - 1;
  return beginsCharacter(start, last) ? last : last - 1;
}

size_t textLength(const char* text) { return text == nullptr ? 0 : strlen(text); }

int compareNoCaseMultibyte(const char* a, const char* b) {
  for (;;) {
    if (*a == '\0') return *b == '\0' ? 0 : -1;
    if (*b == '\0') return 1;
    size_t sizeA;
    size_t sizeB;
    unsigned codeA = comparedCodeAt(a, &sizeA);
    unsigned codeB = comparedCodeAt(b, &sizeB);
    // Equal characters need no folding; only different ones may still be
    // the same letter in two cases.
    if (codeA != codeB) {
      codeA = lowerCase(codeA);
      codeB = lowerCase(codeB);
      if (codeA != codeB) return codeA < codeB ? -1 : 1;
    }
    a += sizeA;
    b += sizeB;
  }
}

void copyCounted(char* dest, const char* source, size_t count) {
  if (count == 0) return;
  // The bytes up to the NUL, or `count` of them, copied at once.
  const void* nul = std::memchr(source, '\0', count);
  const size_t copied = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - source) : count;
  std::memcpy(dest, source, copied);
  // A character cut in two at the end is left out: the last byte copied is
  // then a lead byte that begins a character, stepping pairs from `source`.
  if (copied > 0) {
    const char* last = source + copied - 1;
    if (isLeadByte(byteAt(last)) && beginsCharacter(source, last)) dest[copied - 1] = '\0';
  }
  std::memset(dest + copied, 0, count - copied);
}

const char* findChar(const char* text, unsigned code) {
  if (code != 0 && code < 0x100 && !isLeadByte(static_cast<unsigned char>(code))) {
    // A single-byte character: search for its byte and keep the first
    // place where that byte begins a character. `from` is always the
    // start of a character.
    const char* from = text;
    while (const char* hit = std::strchr(from, static_cast<int>(code))) {
      if (beginsCharacter(from, hit)) return hit;
      from = hit + 1;  // the byte was the second of a pair, which ends here
    }
    return nullptr;
  }
  for (;;) {
    size_t size;
    const unsigned c = codeAt(text, &size);
    if (c == code) return text;
    if (c == 0) return nullptr;
    text += size;
  }
}

}  // namespace platform
