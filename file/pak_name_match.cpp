/*
 * Tests whether an archive entry's name begins with a requested name, character by character on
 * folded codes. The walk exists twice, for NUL-terminated names and for names bounded by a length,
 * and both must give the same answers. Folded copies of names turn the test into a byte
 * comparison, and the matcher decides once per request whether words can replace the walk.
 */
#include "file/pak_name_match.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// The lookup's fold, the code page's (platform.h).
unsigned fold(unsigned code) { return platform::foldForLookup(code); }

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
    // Request 0x95 against entry 0x95 0x5C stops here: the request's lead byte has no partner, the
    // entry's has one.
    if (wantDouble != haveDouble) return 0;
    const unsigned wantCode = wantDouble ? (want[i] << 8 | want[i + 1]) : want[i];
    const unsigned haveCode = haveDouble ? (have[i] << 8 | have[i + 1]) : have[i];
    if (fold(wantCode) != fold(haveCode)) return 0;
    // Both characters have the same width by now, so one index serves both texts.
    i += wantDouble ? 2 : 1;
  }
  return 1;
}

std::string foldedArchiveName(const char* name, size_t length) {
  std::string out;
  out.reserve(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  for (size_t i = 0; i < length && bytes[i] != 0;) {
    if (platform::isLeadByte(bytes[i]) && i + 1 < length && bytes[i + 1] != 0) {
      const unsigned code = fold(static_cast<unsigned>(bytes[i]) << 8 | bytes[i + 1]);
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
      i += 2;
    } else {
      // A lead byte without a partner also lands here and is folded as a single byte.
      out.push_back(static_cast<char>(fold(bytes[i])));
      ++i;
    }
  }
  return out;
}

ArchiveNameMatcher::ArchiveNameMatcher(const char* request)
    : request_(request != nullptr ? request : ""), folded_(request_), count_(request_.size()) {
  bool singleByte = true;
  for (char& c : folded_) {
    const auto byte = static_cast<unsigned char>(c);
    if (platform::isLeadByte(byte)) singleByte = false;
    // Folding by bytes also alters trail bytes such as 0x41, so folded_ may be compared only when
    // wordwise_ is set.
    c = static_cast<char>(fold(byte));
  }
  // matches() starts its last word at count_ - 8, which would wrap below 8. With 11 bytes the
  // words start at 3 and 0.
  wordwise_ = singleByte && count_ >= 8;
}

bool ArchiveNameMatcher::matchesByCharacters(const unsigned char* name, size_t length) const {
  // archiveNameMatches' walk over a name that ends after `length` bytes.
  const auto* want = reinterpret_cast<const unsigned char*>(request_.data());
  // Reads past `length` yield 0, standing in for the missing terminator.
  auto at = [name, length](size_t i) -> unsigned { return i < length ? name[i] : 0u; };
  size_t i = 0;
  while (i < count_) {
    const bool wantDouble = platform::isLeadByte(want[i]) && i + 1 < count_;
    if (at(i) == 0) return false;
    const bool haveDouble = platform::isLeadByte(static_cast<unsigned char>(at(i))) && at(i + 1) != 0;
    if (wantDouble != haveDouble) return false;
    const unsigned wantCode = wantDouble ? (want[i] << 8 | want[i + 1]) : want[i];
    const unsigned haveCode = haveDouble ? (at(i) << 8 | at(i + 1)) : at(i);
    if (fold(wantCode) != fold(haveCode)) return false;
    i += wantDouble ? 2 : 1;
  }
  return true;
}
