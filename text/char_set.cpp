#include "text/char_set.h"

namespace text_internal {

namespace {

// The lead bytes of the code page. The code page does not change while the
// process runs, so the table is made once.
struct LeadBytes {
  bool lead[256];
  LeadBytes() {
    for (unsigned b = 0; b < 256; ++b) lead[b] = platform::isLeadByte(static_cast<unsigned char>(b));
  }
};

const LeadBytes& leadBytes() {
  static const LeadBytes table;
  return table;
}

}  // namespace

SingleByteSet::SingleByteSet(const char* set) : leads_(leadBytes().lead) {
  for (const char* p = set; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (leads_[byte]) {
      usable_ = false;
      return;
    }
    members_[byte >> 6] |= uint64_t{1} << (byte & 63);
  }
}

}  // namespace text_internal
