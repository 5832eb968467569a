// lstrcmpiA's ordering of names for the POSIX build (the Win32 build asks
// Windows itself, see platform_win32.cpp).
#include "platform/platform.h"

namespace platform {

// ---------------------------------------------------------------------------
// The Windows ordering of names is not byte order. Each character has a
// primary weight (the table below, in ascending order; letters without case);
// the hyphen and the apostrophe have none and count only when the primary
// weights of two names are equal ("word sort"). Then the name whose first
// hyphen or apostrophe stands earlier sorts later; at the same place the
// hyphen weighs more than the apostrophe; and more of them sort later.
// Checked against Wine's lstrcmpiA on tens of thousands of random names of
// printable ASCII.
//
// Bytes of 0x80 and above (double-byte names) sort after all ASCII, by
// value. Control characters, which cannot appear in file names, sort before
// the space.
// ---------------------------------------------------------------------------
namespace {

const char kAsciiPrimaryOrder[] =
    " \t\n\v\f\r!\"#$%&()*,./:;?@[]^_`{|}~\\+<=>0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct OrderingWeights {
  unsigned short primary[256];  // 0: no primary weight
  unsigned char special[256];   // hyphen and apostrophe: weight after a tie
  OrderingWeights() : primary(), special() {
    unsigned weight = 1;
    for (unsigned c = 1; c < 0x20; ++c) primary[c] = static_cast<unsigned short>(weight++);
    primary[0x7F] = static_cast<unsigned short>(weight++);
    for (const char* p = kAsciiPrimaryOrder; *p != '\0'; ++p) {
      primary[static_cast<unsigned char>(*p)] = static_cast<unsigned short>(weight++);
    }
    for (unsigned c = 'a'; c <= 'z'; ++c) primary[c] = primary[c - 'a' + 'A'];
    for (unsigned c = 0x80; c < 0x100; ++c) primary[c] = static_cast<unsigned short>(weight++);
    primary[static_cast<unsigned char>('\'')] = 0;
    primary[static_cast<unsigned char>('-')] = 0;
    special[static_cast<unsigned char>('\'')] = 1;
    special[static_cast<unsigned char>('-')] = 2;
  }
};

const OrderingWeights& weights() {
  static const OrderingWeights table;
  return table;
}

// The next byte of `p` that has a primary weight, or the NUL.
const unsigned char* nextWeighted(const unsigned char* p) {
  while (*p != 0 && weights().primary[*p] == 0) ++p;
  return p;
}

}  // namespace

int compareForOrdering(const char* a, const char* b) {
  const OrderingWeights& w = weights();
  const auto* ua = reinterpret_cast<const unsigned char*>(a);
  const auto* ub = reinterpret_cast<const unsigned char*>(b);

  // First pass: primary weights only.
  const unsigned char* pa = nextWeighted(ua);
  const unsigned char* pb = nextWeighted(ub);
  while (*pa != 0 && *pb != 0) {
    if (w.primary[*pa] != w.primary[*pb]) return w.primary[*pa] < w.primary[*pb] ? -1 : 1;
    pa = nextWeighted(pa + 1);
    pb = nextWeighted(pb + 1);
  }
  if (*pa != 0) return 1;
  if (*pb != 0) return -1;

  // Tie: the hyphens and apostrophes, by place and then weight.
  const unsigned char* sa = ua;
  const unsigned char* sb = ub;
  for (;;) {
    while (*sa != 0 && w.special[*sa] == 0) ++sa;
    while (*sb != 0 && w.special[*sb] == 0) ++sb;
    if (*sa == 0 || *sb == 0) {
      if (*sa == *sb) return 0;
      return *sa == 0 ? -1 : 1;
    }
    const auto placeA = sa - ua;
    const auto placeB = sb - ub;
    if (placeA != placeB) return placeA < placeB ? 1 : -1;
    if (w.special[*sa] != w.special[*sb]) return w.special[*sa] < w.special[*sb] ? -1 : 1;
    ++sa;
    ++sb;
  }
}

}  // namespace platform
