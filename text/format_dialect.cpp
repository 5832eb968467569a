#include "text/format_dialect.h"

namespace text_internal {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `c` is one of the integer conversions, before which 'I', 'z' and
// 't' are size prefixes.
bool isIntegerConversion(char c) {
  return c == 'd' || c == 'i' || c == 'o' || c == 'u' || c == 'x' || c == 'X';
}

// Accumulates the decimal digits at `p` onto `value` (value * 10 + digit,
// wrapping at 32 bits as the runtime's int does); returns the position after
// them.
const char* accumulateDigits(const char* p, int32_t* value) {
  uint32_t n = static_cast<uint32_t>(*value);
  for (; isDigit(*p); ++p) n = n * 10u + static_cast<uint32_t>(*p - '0');
  *value = static_cast<int32_t>(n);
  return p;
}

}  // namespace

// The states of a conversion, in order; each moves on to the next at the
// first byte that does not belong to it:
//   flags      '-', '+', ' ', '0', '#';
//   width      '*' and/or digits;
//   precision  '.' then '*' or digits;
//   size       the prefixes, in any number and order;
//   conversion one byte (or the NUL, which ends the format).
const char* parseConversion(const char* p, va_list* args, Conversion* out) {
  Conversion c;

  for (bool inFlags = true; inFlags;) {
    switch (*p) {
      case '-': c.leftAlign = true; break;
      case '+': c.plusSign = true; break;
      case ' ': c.spaceSign = true; break;
      case '0': c.zeroPad = true; break;
      case '#': ++c.altForms; break;
      default: inFlags = false; continue;
    }
    ++p;
  }

  if (*p == '*') {
    c.widthArgument = true;
    c.width = args != nullptr ? va_arg(*args, int) : 0;
    if (c.width < 0) {
      c.leftAlign = true;
      // The magnitude; INT32_MIN has none and stays negative (no padding).
      c.width = static_cast<int32_t>(0u - static_cast<uint32_t>(c.width));
    }
    ++p;
  }
  p = accumulateDigits(p, &c.width);

  if (*p == '.') {
    ++p;
    c.hasPrecision = true;
    if (*p == '*') {
      c.precisionArgument = true;
      c.precision = args != nullptr ? va_arg(*args, int) : 0;
      if (c.precision < 0) {
        c.hasPrecision = false;
        c.precision = 0;
      }
      ++p;
    } else {
      p = accumulateDigits(p, &c.precision);
      // A precision that wrapped past INT32_MAX stands for none.
      if (c.precision < 0) {
        c.hasPrecision = false;
        c.precision = 0;
      }
    }
  }

  // The comparisons look at most one byte past one that is not the NUL.
  for (bool inSize = true; inSize;) {
    switch (*p) {
      case 'l':
        if (p[1] == 'l') {
          c.integer64 = true;
          p += 2;
          continue;
        }
        c.length = 'l';
        break;
      case 'h': c.length = 'h'; break;
      case 'w': c.wideFlag = true; break;
      case 'j': c.integer64 = true; break;
      case 'L':
      case 'F':
      case 'N': break;
      case 'I':
        if (p[1] == '6' && p[2] == '4') {
          c.integer64 = true;
          p += 3;
          continue;
        }
        if (p[1] == '3' && p[2] == '2') {
          p += 3;
          continue;
        }
        if (!isIntegerConversion(p[1])) {
          inSize = false;
          continue;
        }
        c.integer64 = c.integer64 || sizeof(void*) == 8;
        break;
      case 'z':
      case 't':
        if (!isIntegerConversion(p[1])) {
          inSize = false;
          continue;
        }
        c.integer64 = c.integer64 || sizeof(void*) == 8;
        break;
      default: inSize = false; continue;
    }
    ++p;
  }

  c.conversion = p;
  *out = c;
  // A '%' is not stepped over: the next conversion begins at it.
  return *p == '\0' || *p == '%' ? p : p + 1;
}

// The walk's states: text (bytes up to a '%' or the NUL, one item); after a
// '%': a second '%' is a text item of one '%', anything else a conversion.
const char* nextFormatItem(const char* p, va_list* args, FormatItem* out) {
  *out = FormatItem();
  if (*p == '\0') return p;
  if (*p != '%') {
    const char* end = p;
    while (*end != '\0' && *end != '%') ++end;
    out->kind = FormatItem::kText;
    out->text = p;
    out->length = static_cast<size_t>(end - p);
    return end;
  }
  ++p;
  if (*p == '%') {
    out->kind = FormatItem::kText;
    out->text = p;
    out->length = 1;
    return p + 1;
  }
  out->kind = FormatItem::kConversion;
  return parseConversion(p, args, &out->conversion);
}

bool isWideText(const Conversion& c) {
  if (c.wideFlag) return true;
  const char conversion = *c.conversion;
  if (conversion == 'c' || conversion == 's') return c.length == 'l';
  return c.length != 'h';  // 'C' and 'S'
}

IntegerSize integerSize(const Conversion& c) {
  if (c.integer64) return IntegerSize::k64;
  return c.length == 'h' ? IntegerSize::kShort : IntegerSize::k32;
}

}  // namespace text_internal
