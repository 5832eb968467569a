/*
 * Cuts the bytes of a profile file into lines and sorts each by its first character and its first
 * `=`. splitLines finds the line ends and hands each line to classify, which checks the bytes,
 * trims them and fills in name and value. No state passes from one line to the next, so which
 * section an entry belongs to is left to the caller.
 */
#include "profile_text.h"

namespace profile_text {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Space, tab, LF, `=` and the digits lie below 0x40, so none of them can be a trail byte: lines
// can be cut and trimmed byte by byte. `[`, `]`, `\` and the letters can be one.
bool isTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

// The offset of the first single-byte `wanted` in `text` at or after
// `from`, stepping over double-byte characters (whose second byte may equal
// it); npos when there is none.
size_t findChar(const std::string& text, char wanted, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (isLeadByte(static_cast<unsigned char>(text[i]))) {
      ++i;  // a missing trail byte ends the loop
    } else if (text[i] == wanted) {
      return i;
    }
  }
  return std::string::npos;
}

Line classify(const std::string& raw, int number) {
  Line line;
  line.number = number;
  // Taken from the untrimmed line before its kind is known, so a comment with bad bytes is marked
  // as well.
  line.validText = isCodePage932Text(raw);
  const std::string text = trimmed(raw);
  if (text.empty() || text[0] == ';') return line;
  if (text[0] == '[') {
    const size_t close = findChar(text, ']', 1);
    // The first `]` must end the line: `[a]b` has it at 2 with size 4 and is malformed, as is a
    // comment after the name.
    if (close == std::string::npos || close + 1 != text.size()) {
      line.kind = LineKind::kMalformed;
      return line;
    }
    line.kind = LineKind::kSection;
    line.name = trimmed(text.substr(1, close - 1));
    return line;
  }
  const size_t equals = findChar(text, '=', 0);
  line.name = equals == std::string::npos ? std::string() : trimmed(text.substr(0, equals));
  // Covers both a missing `=` and an empty key; past this point `equals` is a real offset.
  if (line.name.empty()) {
    line.kind = LineKind::kMalformed;
    return line;
  }
  line.kind = LineKind::kEntry;
  line.value = trimmed(text.substr(equals + 1));
  return line;
}

}  // namespace

std::vector<Line> splitLines(const std::string& bytes) {
  std::vector<Line> lines;
  size_t start = 0;
  int number = 1;
  // A final LF starts no further line: "a\n" gives one line, "a\n\nb" three, the blank one keeping
  // the numbers right.
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.push_back(classify(bytes.substr(start, end - start), number++));
    start = next;
  }
  return lines;
}

bool isCodePage932Text(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (isLeadByte(byte)) {
      if (i + 1 >= text.size() || !isTrailByte(static_cast<unsigned char>(text[i + 1]))) return false;
      ++i;
    } else if (byte == 0 || byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
      return false;
    }
  }
  return true;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // Equal sizes keep `b[i + 1]` in range; a lead byte at the very end is compared as a single
    // byte.
    if (isLeadByte(x) && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

}  // namespace profile_text
