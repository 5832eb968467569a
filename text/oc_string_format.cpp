// OCString's formatter: estimate the output once, reserve that room in one
// step, write straight into the buffer.
//
// The estimate is a walk over the format that takes the arguments the way the
// conversions do. It is exact or generous for the formats the system uses
// (literal text and %s), but not an upper bound for every format (a negative
// '*' width, a negative '*' precision, 'e' with a long precision, conversions
// it counts as 0). The write is therefore bounded to the reserved room; when
// the output turns out longer, the buffer grows to the output's measured
// length and the output is written again.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/platform.h"
#include "text/format_dialect.h"
#include "text/oc_string.h"

namespace {

using text_internal::Conversion;
using text_internal::SizePrefix;

// A text item (a character or a text) adjusted to the conversion: cut to a
// precision that is not 0, then raised to the width.
int64_t textItem(int64_t item, const Conversion& c) {
  if (c.precision != 0 && item >= c.precision) item = c.precision;
  if (item < c.width) item = c.width;
  return item;
}

// Number of 16-bit units before the terminating 0.
int64_t wideLength(const char16_t* text) {
  int64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The estimate for one conversion; takes the conversion's argument from
// `args`, so that the conversions after it read theirs from the right place.
int64_t estimateConversion(const Conversion& c, va_list* args) {
  const int64_t widthPlusPrecision = static_cast<int64_t>(c.width) + c.precision;
  switch (*c.conversion) {
    case 'c':
    case 'C':
      (void)va_arg(*args, int);
      // With "I64" the runtime still takes the character but the estimate
      // counts nothing for it.
      return c.prefix == SizePrefix::k64 ? 0 : textItem(2, c);

    case 's':
    case 'S': {
      const void* text = va_arg(*args, const void*);
      if (c.prefix == SizePrefix::k64) return 0;
      if (text == nullptr) return textItem(6, c);  // "(null)"
      const int64_t n = text_internal::isWideTextConversion(*c.conversion, c.prefix)
                            ? wideLength(static_cast<const char16_t*>(text))
                            : static_cast<int64_t>(platform::textLength(static_cast<const char*>(text)));
      return textItem(std::max<int64_t>(n, 1), c);
    }

    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      if (c.prefix == SizePrefix::k64) {
        (void)va_arg(*args, long long);
      } else {
        (void)va_arg(*args, int);
      }
      return std::max<int64_t>(32, widthPlusPrecision);

    case 'e':
    case 'E':
    case 'g':
    case 'G':
      (void)va_arg(*args, double);
      return std::max<int64_t>(128, widthPlusPrecision);

    case 'f': {
      // Measured, not written: the precision is the given one plus 6, so the
      // measure has at least as many decimals as the output.
      const double value = va_arg(*args, double);
      const int64_t precision = std::min<int64_t>(static_cast<int64_t>(c.precision) + 6, INT32_MAX);
      const int64_t n = text_internal::measureFixed(c.width, static_cast<int32_t>(precision), value);
      return std::max<int64_t>(n, 0);
    }

    case 'p':
      (void)va_arg(*args, void*);
      return std::max<int64_t>(32, widthPlusPrecision);

    case 'n':
      (void)va_arg(*args, void*);
      return 0;

    default:
      return 0;
  }
}

// The walk over the format. Its states:
//   text        a character that is not '%': counts its bytes (2 for a
//               double-byte character), stays in text;
//   percent     after a '%': a second '%' counts 1 and goes back to text,
//               anything else begins a conversion;
//   conversion  flags, width, precision, prefix and conversion character are
//               read (parseConversion), the estimate added, back to text.
// The walk ends at the format's NUL, also inside a conversion; a conversion
// cut short adds nothing but its '#' flags.
int64_t estimateFormatted(const char* format, va_list* args) {
  int64_t total = 0;
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* next = platform::charNext(p);
      total += next - p;
      p = next;
      continue;
    }
    ++p;
    if (*p == '%') {
      total += 1;
      ++p;
      continue;
    }
    Conversion c;
    p = text_internal::parseConversion(p, args, &c);
    total += 2 * static_cast<int64_t>(c.altForms);
    if (*c.conversion == '\0') break;
    total += estimateConversion(c, args);
  }
  return total;
}

// reserve with a need computed in 64 bits: a need beyond what a 32-bit
// capacity can hold cannot be met.
void reserveWide(OCString& s, int64_t need) {
  if (need > INT32_MAX) throw std::bad_alloc();
  s.reserve(static_cast<int32_t>(need));
}

}  // namespace

void OCString::format(const char* fmt, ...) {
  clear();
  va_list args;
  va_start(args, fmt);
  try {
    appendFormatV(fmt, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void OCString::appendFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  try {
    appendFormatV(fmt, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void OCString::appendFormatV(const char* fmt, va_list args) {
  va_list pass;
  va_copy(pass, args);
  const int64_t estimate = estimateFormatted(fmt, &pass);
  va_end(pass);

  // One reservation for the estimate. A negative estimate (possible with a
  // negative '*' precision) still leaves a buffer to write into.
  reserveWide(*this, length_ + std::max<int64_t>(estimate, 0));

  for (;;) {
    const size_t room = static_cast<size_t>(capacity_ - length_) + 1;  // with the NUL
    va_copy(pass, args);
    const int64_t written = text_internal::writeFormatted(text_ + length_, room, fmt, pass);
    va_end(pass);
    if (written >= 0 && static_cast<uint64_t>(written) < room) break;

    // Too long for the room. The bounded write may have overwritten the old
    // text's NUL with part of the output: put it back before the buffer is
    // carried over or the failure leaves.
    text_[length_] = '\0';
    if (written < 0) throw std::bad_alloc();  // longer than can be counted
    // Each pass grows the capacity beyond the last, so the loop ends: with
    // the output written, or with bad_alloc once no capacity can hold it.
    reserveWide(*this, length_ + written);
  }
  remeasure();
}
