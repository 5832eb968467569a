#include "file/pak_name_match.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// Full-width Latin capitals A-Z and small letters a-z in code page 932.
constexpr unsigned kFullWidthCapitalA = 0x8260;
constexpr unsigned kFullWidthCapitalZ = 0x8279;
constexpr unsigned kFullWidthSmallA = 0x8281;

unsigned fold(unsigned code) {
  if (code >= 'A' && code <= 'Z') return code + ('a' - 'A');
  if (code >= kFullWidthCapitalA && code <= kFullWidthCapitalZ) {
    return code - kFullWidthCapitalA + kFullWidthSmallA;
  }
  return code;
}

}  // namespace

int archiveNameMatches(const char* entryName, const char* request) {
  if (request == nullptr) request = "";
  if (entryName == nullptr) entryName = "";
  const size_t count = strlen(request);
  const auto* want = reinterpret_cast<const unsigned char*>(request);
  const auto* have = reinterpret_cast<const unsigned char*>(entryName);

  size_t i = 0;
  while (i < count) {
    // One character of each: two bytes when a lead byte has a byte after
    // it (within the request's bytes; before the entry name's NUL).
    const bool wantDouble = platform::isLeadByte(want[i]) && i + 1 < count;
    if (have[i] == 0) return 0;
    const bool haveDouble = platform::isLeadByte(have[i]) && have[i + 1] != 0;
    if (wantDouble != haveDouble) return 0;
    const unsigned wantCode = wantDouble ? (want[i] << 8 | want[i + 1]) : want[i];
    const unsigned haveCode = haveDouble ? (have[i] << 8 | have[i + 1]) : have[i];
    if (fold(wantCode) != fold(haveCode)) return 0;
    i += wantDouble ? 2 : 1;
  }
  return 1;
}
