#include "text/profile_parser.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "text/text_helpers.h"

namespace {

// Line ends: any run of CR and LF separates two lines.
const char kLineEnds[] = "\r\n";

// The earlier of two positions in the same text; null counts as "none".
const char* earlier(const char* a, const char* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return a < b ? a : b;
}

// Whether the header line `line` (its first byte is `[`) names `section`.
// Its name is the bytes after the bracket up to the first `]`, or, without
// one, up to but not including the line's last byte. Nothing is trimmed.
// An empty name matches no section. The name is compared as a text of its
// own, as OCString::compareNoCase compares; a short one is copied on the
// stack rather than into a string of its own.
bool headerNames(const OCString& line, const char* section) {
  const char* start = line.text() + 1;
  const char* end = platform::findChar(start, ']');
  if (end == nullptr) end = line.text() + line.length() - 1;
  if (end <= start) return false;
  const size_t length = static_cast<size_t>(end - start);
  char small[256];
  std::unique_ptr<char[]> large;
  char* name = small;
  if (length >= sizeof small) {
    large.reset(new char[length + 1]);
    name = large.get();
  }
  std::memcpy(name, start, length);
  name[length] = '\0';
  return platform::compareNoCaseMultibyte(name, section) == 0;
}

// The outcome of reading one key line.
enum class KeyLine { kIgnored, kOtherKey, kEmptyValue, kValue };

// Reads the key line held in `line` (its escapes not yet expanded) and, when
// its key is `key` and its value is not empty, puts the value into
// `valueText`. `line` is changed (escapes expanded, cursor moved).
KeyLine readKeyLine(OCString& line, const char* key, OCString& valueText) {
  // Escapes first, over the whole line: backslash-n, then backslash-t. A
  // backslash that is a trail byte never starts an escape.
  replaceAll(line, "\\n", "\n");
  replaceAll(line, "\\t", "\t");

  // Leading tabs only; leading spaces belong to the key.
  const char* keyStart = line.skipChars("\t");
  if (keyStart == nullptr) return KeyLine::kIgnored;  // tabs only, or empty

  // The key ends at the first tab or equals sign; a line with neither, or
  // with an empty key, is no key line.
  const char* keyEnd = earlier(platform::findChar(keyStart, '\t'), platform::findChar(keyStart, '='));
  if (keyEnd == nullptr || keyEnd == keyStart) return KeyLine::kIgnored;

  OCString lineKey;
  line.copyRange(lineKey, keyStart, keyEnd);
  if (lineKey.compareNoCase(key) != 0) return KeyLine::kOtherKey;

  // Every tab, space and equals sign after the key is skipped; the value
  // runs up to the next tab (anything after it is ignored) or the line end.
  line.setCursor(static_cast<int32_t>(keyEnd - line.text()));
  const char* valueStart = line.skipChars("\t =");
  if (valueStart == nullptr) return KeyLine::kEmptyValue;
  line.copyRange(valueText, valueStart, platform::findChar(valueStart, '\t'));
  return KeyLine::kValue;
}

}  // namespace

void getProfileValue(const char* section, const char* key, OCString& value, OCString& profile) {
  // The search is a loop over lines with two pieces of state:
  //   startedOver  set once the search has gone back to the start of the
  //                text, or has met a header of the wanted section; after
  //                that, running out of text ends the search;
  //   headerStart  offset of the last header line of the wanted section met
  //                so far (-1: none), where the cursor is left at the end.
  // Each line read moves the cursor forward (a jump to the next `[` lands at
  // or after the cursor and the line read from there takes in that bracket),
  // so the search passes over the text at most twice.
  bool startedOver = false;
  int32_t headerStart = -1;
  OCString line;

  for (;;) {
    const char* lineStart = nextToken(profile, line, kLineEnds, 0);
    if (lineStart == nullptr) {
      // Out of text: start over once from the beginning.
      if (startedOver) break;
      profile.cursorToStart();
      startedOver = true;
      continue;
    }

    const uint32_t first = charAtCursor(line);

    if (first == '[') {
      if (headerNames(line, section)) {
        // Noted by where the line began in the text: the line read may be a
        // byte shorter when the text ends in a broken character.
        headerStart = static_cast<int32_t>(lineStart - profile.text());
        startedOver = true;
        continue;
      }
      // Another section: pass over its lines up to the next opening bracket
      // of the text, wherever it stands. The next line read begins with the
      // character before that bracket. The cursor stands at the start of a
      // character before the bracket (on the line end after the header), so
      // the step back is taken from there, not from the start of the text.
      const char* from = profile.cursor();
      const char* bracket = from != nullptr ? platform::findChar(from, '[') : nullptr;
      if (bracket == nullptr) break;
      profile.setCursor(static_cast<int32_t>(platform::charPrev(from, bracket) - profile.text()));
      continue;
    }

    if (first == '\'') {
      // A comment: skip to the next line feed. After a comment ended by a
      // lone CR this passes over the lines up to that line feed as well.
      const char* lineFeed = platform::findChar(profile.cursor(), '\n');
      if (lineFeed != nullptr) profile.setCursor(static_cast<int32_t>(lineFeed - profile.text()));
      continue;
    }

    OCString valueText;
    if (readKeyLine(line, key, valueText) == KeyLine::kValue) {
      value.assign(valueText);
      break;
    }
  }

  // setCursor ignores an offset outside the text.
  if (headerStart >= 0) profile.setCursor(headerStart);
}
