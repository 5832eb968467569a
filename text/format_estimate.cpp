// The estimate of a formatted output's length: a walk over the format that
// takes the arguments exactly as the runtime's printf takes them (the
// grammar of format_dialect.h), so that every conversion after the first
// reads its own argument.
//
// The estimate is exact or generous for the formats the system uses
// (literal text and %s) but not an upper bound for every format ('e' with a
// long precision, wide texts that become more bytes than units); the
// formatter's write is bounded and grows when it falls short.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "text/format_dialect.h"

namespace text_internal {

namespace {

// A text item (a character or a text) adjusted to the conversion: cut to a
// precision that is not 0, then raised to the width.
int64_t textItem(int64_t item, const Conversion& c) {
  if (c.precision != 0 && item >= c.precision) item = c.precision;
  if (item < c.width) item = c.width;
  return item;
}

// Bytes of a narrow text before its NUL, looking at no more than `limit`.
int64_t narrowLength(const char* text, int64_t limit) {
  const void* nul = std::memchr(text, '\0', static_cast<size_t>(limit));
  return nul != nullptr ? static_cast<const char*>(nul) - text : limit;
}

// 16-bit units of a wide text before its 0, looking at no more than `limit`.
int64_t wideLength(const char16_t* text, int64_t limit) {
  int64_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

// The estimate of a text conversion. The text is read only as far as the
// runtime reads it: up to its end, or its precision when one is given (so a
// text of exactly that many bytes needs no terminator).
int64_t estimateText(const Conversion& c, const void* text) {
  if (text == nullptr) return textItem(6, c);  // "(null)"
  int64_t n;
  if (c.hasPrecision) {
    n = isWideText(c) ? wideLength(static_cast<const char16_t*>(text), c.precision)
                      : narrowLength(static_cast<const char*>(text), c.precision);
    // Cut to the precision, at least 1 as for a text without one; a
    // precision of 0 writes nothing of it.
    const int64_t item = c.precision == 0 ? 0 : std::max<int64_t>(n, 1);
    return std::max<int64_t>(item, c.width);
  }
  n = isWideText(c) ? wideLength(static_cast<const char16_t*>(text), INT64_MAX)
                    : static_cast<int64_t>(platform::textLength(static_cast<const char*>(text)));
  return textItem(std::max<int64_t>(n, 1), c);
}

// The estimate for one conversion; takes the conversion's argument from
// `args`, so that the conversions after it read theirs from the right place.
int64_t estimateConversion(const Conversion& c, va_list* args) {
  const int64_t widthPlusPrecision = static_cast<int64_t>(c.width) + c.precision;
  switch (*c.conversion) {
    case 'c':
    case 'C':
      (void)va_arg(*args, int);
      return textItem(2, c);

    case 's':
    case 'S':
      return estimateText(c, va_arg(*args, const void*));

    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (integerSize(c) == IntegerSize::k64) {
        (void)va_arg(*args, long long);
      } else {
        (void)va_arg(*args, int);
      }
      return std::max<int64_t>(32, widthPlusPrecision);

    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      (void)va_arg(*args, double);
      return std::max<int64_t>(128, widthPlusPrecision);

    case 'f': {
      // Measured, not written: the precision is the given one plus 6, so the
      // measure has at least as many decimals as the output.
      const double value = va_arg(*args, double);
      const int64_t precision = std::min<int64_t>(static_cast<int64_t>(c.precision) + 6, INT32_MAX);
      const int64_t n = measureFixed(c.width, static_cast<int32_t>(precision), value);
      return std::max<int64_t>(n, 0);
    }

    case 'p':
      (void)va_arg(*args, void*);
      return std::max<int64_t>(32, widthPlusPrecision);

    case 'n':
      (void)va_arg(*args, void*);  // not written through here
      return 0;

    case '%':
      return 0;  // ends the conversion; the next one begins at it

    default:
      return 1;  // the byte itself
  }
}

}  // namespace

// The walk over the format (nextFormatItem): text counts its bytes, a
// conversion its estimate and 2 for each '#' flag (also when it is cut
// short or ends at a '%', which adds nothing more).
int64_t estimateFormatted(const char* format, va_list* args) {
  int64_t total = 0;
  const char* p = format;
  for (;;) {
    FormatItem item;
    p = nextFormatItem(p, args, &item);
    if (item.kind == FormatItem::kEnd) return total;
    if (item.kind == FormatItem::kText) {
      total += static_cast<int64_t>(item.length);
      continue;
    }
    const Conversion& c = item.conversion;
    total += 2 * static_cast<int64_t>(c.altForms);
    if (*c.conversion == '\0') return total;
    total += estimateConversion(c, args);
  }
}

}  // namespace text_internal
