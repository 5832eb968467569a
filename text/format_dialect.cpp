#include "text/format_dialect.h"

#include "platform/platform.h"

namespace text_internal {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal digits at `p` into `value` (0 when there are none),
// stopping at INT32_MAX rather than overflowing; returns the position after
// them.
const char* readNumber(const char* p, int32_t* value) {
  int64_t n = 0;
  for (; isDigit(*p); ++p) {
    n = n * 10 + (*p - '0');
    if (n > INT32_MAX) n = INT32_MAX;
  }
  *value = static_cast<int32_t>(n);
  return p;
}

}  // namespace

const char* parseConversion(const char* p, va_list* args, Conversion* out) {
  Conversion c;

  // Flags: any run of flag characters. Each '*' takes a width from the
  // arguments; the last one wins.
  for (bool inFlags = true; inFlags;) {
    switch (*p) {
      case '#': ++c.altForms; break;
      case '*': c.width = va_arg(*args, int); break;
      case '-': c.leftAlign = true; break;
      case '+': c.plusSign = true; break;
      case '0': c.zeroPad = true; break;
      case ' ': c.spaceSign = true; break;
      default: inFlags = false; continue;
    }
    ++p;
  }

  // Width: digits, read only when no '*' gave a width other than 0. After
  // such a '*' any digits that follow are left for the conversion character.
  if (c.width == 0) p = readNumber(p, &c.width);

  // Precision: '.' and then '*' or digits.
  if (*p == '.') {
    ++p;
    c.hasPrecision = true;
    if (*p == '*') {
      c.precision = va_arg(*args, int);
      ++p;
    } else {
      p = readNumber(p, &c.precision);
    }
  }

  // Size prefix: "I64", or one of the single characters. The comparisons
  // stop at the first byte that differs, so a NUL is never passed.
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    c.prefix = SizePrefix::k64;
    p += 3;
  } else if (*p == 'h') {
    c.prefix = SizePrefix::kNarrow;
    ++p;
  } else if (*p == 'l') {
    c.prefix = SizePrefix::kWide;
    ++p;
  } else if (*p == 'F' || *p == 'L' || *p == 'N') {
    ++p;
  }

  c.conversion = p;
  *out = c;
  return *p == '\0' ? p : platform::charNext(p);
}

bool isWideTextConversion(char conversion, SizePrefix prefix) {
  if (conversion == 'c' || conversion == 's') return prefix == SizePrefix::kWide;
  return prefix != SizePrefix::kNarrow;  // 'C' and 'S'
}

}  // namespace text_internal
