#include "tools/pak/ops/name_patterns.h"

#include "platform/platform.h"
#include "tools/pak/host/entry_names.h"

namespace pak_tool {

namespace {

// The characters of a name as codes (a byte, or lead * 256 + trail),
// folded as the lookup folds them, '/' as '\'.
std::vector<unsigned> characters(const std::string& stored) {
  const std::string folded = lookupKey(stored);
  std::vector<unsigned> codes;
  for (size_t i = 0; i < folded.size();) {
    const auto byte = static_cast<unsigned char>(folded[i]);
    const bool lead = platform::isLeadByte(byte);
    if (lead && i + 1 < folded.size()) {
      codes.push_back(byte << 8 | static_cast<unsigned char>(folded[i + 1]));
      i += 2;
    } else {
      codes.push_back(byte == '/' ? '\\' : byte);
      ++i;
    }
  }
  return codes;
}

// Whether `c` is in the set that begins after the '[' at pattern[at]; sets
// `end` to the position after its ']'. A set without ']' is no set: false
// with `end` 0, and the '[' stands for itself.
bool inSet(const std::vector<unsigned>& pattern, size_t at, unsigned c, size_t& end) {
  size_t i = at + 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  bool found = false;
  bool first = true;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == ']' && !first) {
      end = i + 1;
      return found != negated;
    }
    first = false;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      found = found || (c >= pattern[i] && c <= pattern[i + 2]);
      i += 2;
    } else {
      found = found || c == pattern[i];
    }
  }
  end = 0;
  return false;
}

bool matchCodes(const std::vector<unsigned>& pattern, const std::vector<unsigned>& name) {
  // The classic walk with one saved star: on a mismatch, go back to the
  // last '*' and let it take one more character. Each step moves the name
  // position or the star's, so it ends after at most |pattern| * |name|
  // steps.
  size_t p = 0;
  size_t n = 0;
  size_t starP = std::string::npos;
  size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const unsigned pc = pattern[p];
      if (pc == '*') {
        starP = p++;
        starN = n;
        continue;
      }
      if (pc == '?') {
        ++p;
        ++n;
        continue;
      }
      if (pc == '[') {
        size_t end = 0;
        const bool in = inSet(pattern, p, name[n], end);
        if (end != 0) {
          if (in) {
            p = end;
            ++n;
            continue;
          }
        } else if (name[n] == '[') {
          ++p;
          ++n;
          continue;
        }
      } else if (pc == name[n]) {
        ++p;
        ++n;
        continue;
      }
    }
    if (starP == std::string::npos) return false;
    p = starP + 1;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string comparableName(const std::string& stored) {
  std::string out;
  for (const unsigned c : characters(stored)) {
    if (c > 0xFF) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

bool isPattern(const std::string& text) {
  for (const unsigned c : characters(text)) {
    if (c == '*' || c == '?' || c == '[') return true;
  }
  return false;
}

bool patternMatches(const std::string& pattern, const std::string& name) {
  return matchCodes(characters(pattern), characters(name));
}

bool excludedBy(const std::string& pattern, const std::vector<std::string>& components) {
  const std::vector<unsigned> codes = characters(pattern);
  for (size_t first = 0; first < components.size(); ++first) {
    std::string run;
    for (size_t last = first; last < components.size(); ++last) {
      if (last > first) run += '\\';
      run += components[last];
      if (matchCodes(codes, characters(run))) return true;
    }
  }
  return false;
}

}  // namespace pak_tool
