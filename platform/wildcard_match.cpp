// The listing's match of one name against a wildcard pattern (platform.h,
// matchesWildcard): the POSIX listing's and the in-memory file system's.
#include "platform/platform.h"

#include <cstring>

namespace platform {

namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool matchesWildcard(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?') {
      ++pattern;
      name = charNext(name);
    } else if (isLeadByte(static_cast<unsigned char>(*pattern)) && pattern[1] != '\0' &&
               pattern[0] == name[0] && pattern[1] == name[1]) {
      // A double-byte character matches only itself.
      pattern += 2;
      name += 2;
    } else if (*pattern != '\0' && !isLeadByte(static_cast<unsigned char>(*pattern)) &&
               foldAscii(*pattern) == foldAscii(*name)) {
      ++pattern;
      ++name;
    } else if (starPattern != nullptr) {
      pattern = starPattern;
      name = charNext(starName);
      starName = name;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // "*.*" matches names without a dot as well, as it does on Windows.
  if (strcmp(pattern, ".*") == 0) return true;
  return *pattern == '\0';
}

}  // namespace platform
