#include "text/text_helpers.h"

#include <cstddef>
#include <cstdint>

#include "error/oc_exception.h"
#include "platform/platform.h"
#include "text/char_set.h"

uint32_t charAtCursor(const OCString& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.cursor());
  if (p == nullptr) return 0;
  if (platform::isLeadByte(p[0])) {
    // A lead byte counts only with its trail byte; the NUL is none.
    return platform::isTrailByte(p[1]) ? p[0] * 256u + p[1] : 0;
  }
  return p[0];
}

const char* nextToken(OCString& source, OCString& token, const char* delimiters, int stepPast) {
  if (source.cursor() == nullptr) return nullptr;

  // The token starts at the first character that is not a delimiter; the
  // source's cursor moves there (as skipChars moves it). None: source and
  // token stay as they are. It ends at the next delimiter, or at the end of
  // the text.
  const text_internal::SingleByteSet bytes(delimiters);
  const char* start;
  const char* end;
  if (bytes.usable()) {
    start = bytes.skip(source.cursor());
    if (*start == '\0') return nullptr;
    source.setCursor(static_cast<int32_t>(start - source.text()));
    end = bytes.find(start);
  } else {
    start = source.skipChars(delimiters);
    if (start == nullptr) return nullptr;
    end = start;
    while (*end != '\0' && !text_internal::isCharInSet(end, delimiters)) end = platform::charNext(end);
  }
  if (*end != '\0' && stepPast != 0) end = platform::charNext(end);
  source.setCursor(static_cast<int32_t>(end - source.text()));

  const int32_t n = static_cast<int32_t>(end - start);
  if (n < 1) return nullptr;

  // The counted copy leaves out a lead byte that would be the last byte
  // copied (a character broken at the end of the source's text).
  token.assignWritten(static_cast<uint32_t>(n) + 1, [&](char* dest, size_t) {
    platform::copyCounted(dest, start, static_cast<size_t>(n));
    return static_cast<size_t>(n);
  });
  return start;
}

void replaceAll(OCString& s, const char* find, const char* replacement) {
  // An empty text would match everywhere without advancing: it matches
  // nothing, and the string is left as when nothing is found.
  if (find == nullptr || *find == '\0') {
    s.cursorToStart();
    return;
  }

  // The result is collected in a scratch string, sized from s's capacity.
  OCString result;
  result.reserve(s.capacity());
  const size_t findLength = platform::textLength(find);
  bool matched = false;

  try {
    s.cursorToStart();
    const char* segment = s.text();  // the next bytes to carry over
    const char* from = s.text();     // where the search goes on
    while (from != nullptr) {
      const char* match = platform::findText(from, find);
      if (match == nullptr) break;
      matched = true;
      s.setCursor(static_cast<int32_t>(match - s.text()));
      if (match > segment) result.append(segment, static_cast<int32_t>(match - segment));
      result.append(replacement);
      // Matches never overlap, and the replacement is never searched.
      segment = from = match + findLength;
      s.setCursor(static_cast<int32_t>(from - s.text()));
    }
    if (matched) result.append(segment);
  } catch (...) {
    throw OCException(0u);
  }

  if (!matched) {
    s.cursorToStart();
    return;
  }
  // A fresh buffer for the result, outside the handler above: a failure here
  // passes as bad_alloc and leaves s without a buffer.
  s.assign(result.text());
}
