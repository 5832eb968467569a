// The formatter's writer for POSIX: the Windows runtime's printf (msvcrt,
// in the C locale the program runs in) written out here, so that the native
// build gives the program's text for every format. The grammar is
// format_dialect.h's; the differential table of oc_string_format_test.cpp
// holds this writer and the runtime to the same texts.
//
// What each conversion writes:
//   integers  the C rules, but the '0' flag pads also when a precision is
//             given, and '#' with 'o' adds no '0' to a value of 0;
//   c, s      bytes, padded with spaces (zeros with the '0' flag); a null
//             text is "(null)" in either width, cut by the precision; a
//             character too is cut away by a precision of 0;
//   C, S      16-bit units, each below 256 the byte of that value (the C
//             locale's conversion); a character above cannot be converted
//             and is left out, a text that holds one makes the whole output
//             fail after what was written before it (and its padding);
//   p         the pointer in upper-case hex digits, as many as it has
//             nibbles ("0X" before them with '#'), as a text: cut by the
//             precision, padded with spaces;
//   n         the count so far, stored as an int whatever the size;
//   floats    see format_float_posix.cpp.
// Known difference that remains: a 'C' of a character above 255 with a
// right-aligned width, which the runtime answers with a broken count.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "text/format_dialect.h"
#include "text/format_output_posix.h"

namespace text_internal {

namespace {

// A field of `n` bytes, written by `emit`, padded to the width: spaces
// after it when left-aligned, otherwise zeros (with the '0' flag) or spaces
// before it.
template <typename Emit>
void putPadded(Output* out, const Conversion& c, int64_t n, Emit emit) {
  const int64_t pad = paddingFor(c, n);
  if (!c.leftAlign) out->putRepeated(c.zeroPad ? '0' : ' ', pad);
  emit();
  if (c.leftAlign) out->putRepeated(' ', pad);
}

// Writes a text conversion; false when a wide text holds a unit the C
// locale cannot convert.
bool putText(Output* out, const Conversion& c, va_list* args) {
  const void* text = va_arg(*args, const void*);
  const int64_t limit = c.hasPrecision ? c.precision : INT64_MAX;
  if (text == nullptr) {
    const int64_t n = std::min<int64_t>(6, limit);
    putPadded(out, c, n, [&] { out->put("(null)", static_cast<size_t>(n)); });
    return true;
  }
  if (!isWideText(c)) {
    // Not a byte beyond the precision is read: the text need not end there.
    const char* bytes = static_cast<const char*>(text);
    size_t n;
    if (c.hasPrecision) {
      const void* nul = std::memchr(bytes, '\0', static_cast<size_t>(limit));
      n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : static_cast<size_t>(limit);
    } else {
      n = std::strlen(bytes);
    }
    putPadded(out, c, static_cast<int64_t>(n), [&] { out->put(bytes, n); });
    return true;
  }
  const char16_t* units = static_cast<const char16_t*>(text);
  int64_t n = 0;
  bool convertible = true;
  while (n < limit && units[n] != 0) {
    if (units[n] > 0xFF) convertible = false;
    ++n;
  }
  if (!convertible) {
    // The runtime pads first and fails at the conversion.
    if (!c.leftAlign) out->putRepeated(c.zeroPad ? '0' : ' ', paddingFor(c, n));
    return false;
  }
  putPadded(out, c, n, [&] {
    for (int64_t i = 0; i < n; ++i) out->put(static_cast<char>(units[i]));
  });
  return true;
}

void putCharacter(Output* out, const Conversion& c, va_list* args) {
  const int value = va_arg(*args, int);
  // A precision of 0 cuts the character away, as it would a text: only
  // the padding is left (and a wide one is never converted, so it cannot
  // fail). The C runtime's own rule is that a precision does not apply to a
  // character; msvcrt as Wine runs it cuts it, and we write what it writes.
  if (c.hasPrecision && c.precision == 0) {
    putPadded(out, c, 0, [] {});
    return;
  }
  if (!isWideText(c)) {
    putPadded(out, c, 1, [&] { out->put(static_cast<char>(value)); });
    return;
  }
  const uint16_t unit = static_cast<uint16_t>(value);
  if (unit > 0xFF) return;  // cannot be converted: nothing, no padding
  putPadded(out, c, 1, [&] { out->put(static_cast<char>(unit)); });
}

// The digits of `value` in `base` (8, 10 or 16), most significant first,
// into the end of `buffer`; returns where they begin. No digits for 0.
char* digitsOf(uint64_t value, unsigned base, bool upper, char* end) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char* p = end;
  while (value != 0) {
    *--p = symbols[value % base];
    value /= base;
  }
  return p;
}

void putInteger(Output* out, const Conversion& c, va_list* args) {
  const char conversion = *c.conversion;
  const bool isSigned = conversion == 'd' || conversion == 'i';
  uint64_t magnitude;
  bool negative = false;
  if (integerSize(c) == IntegerSize::k64) {
    const unsigned long long raw = va_arg(*args, unsigned long long);
    negative = isSigned && static_cast<long long>(raw) < 0;
    magnitude = negative ? 0 - raw : raw;
  } else {
    const unsigned raw = va_arg(*args, unsigned);
    int64_t value;
    if (integerSize(c) == IntegerSize::kShort) {
      value = isSigned ? static_cast<int64_t>(static_cast<int16_t>(raw)) : static_cast<uint16_t>(raw);
    } else {
      value = isSigned ? static_cast<int64_t>(static_cast<int32_t>(raw)) : static_cast<int64_t>(raw);
    }
    negative = value < 0;
    magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  }

  const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
  char buffer[32];
  char* end = buffer + sizeof buffer;
  const char* digits = digitsOf(magnitude, base, conversion == 'X', end);
  int64_t digitCount = end - digits;

  // Leading zeros up to the precision (a value of 0 with precision 0 has
  // no digits at all), one more for '#' with an octal value that does not
  // begin with one.
  int64_t zeros = 0;
  if (c.hasPrecision) {
    zeros = c.precision > digitCount ? c.precision - digitCount : 0;
  } else if (digitCount == 0) {
    zeros = 1;
  }
  if (c.altForms > 0 && base == 8 && magnitude != 0 && zeros == 0) zeros = 1;

  char prefix[3] = {};
  size_t prefixLength = 0;
  if (negative) {
    prefix[prefixLength++] = '-';
  } else if (isSigned && c.plusSign) {
    prefix[prefixLength++] = '+';
  } else if (isSigned && c.spaceSign) {
    prefix[prefixLength++] = ' ';
  }
  if (c.altForms > 0 && base == 16 && magnitude != 0) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = conversion;
  }

  const int64_t pad = paddingFor(c, static_cast<int64_t>(prefixLength) + zeros + digitCount);
  if (!c.leftAlign && !c.zeroPad) out->putRepeated(' ', pad);
  out->put(prefix, prefixLength);
  if (!c.leftAlign && c.zeroPad) out->putRepeated('0', pad);
  out->putRepeated('0', zeros);
  out->put(digits, static_cast<size_t>(digitCount));
  if (c.leftAlign) out->putRepeated(' ', pad);
}

void putPointer(Output* out, const Conversion& c, va_list* args) {
  const auto value = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
  char text[2 + 2 * sizeof(void*)];
  size_t n = 0;
  if (c.altForms > 0 && value != 0) {  // a null pointer gets no "0X"
    text[n++] = '0';
    text[n++] = 'X';
  }
  for (int shift = 8 * static_cast<int>(sizeof(void*)) - 4; shift >= 0; shift -= 4) {
    text[n++] = "0123456789ABCDEF"[(value >> shift) & 0xF];
  }
  if (c.hasPrecision && static_cast<size_t>(c.precision) < n) n = static_cast<size_t>(c.precision);
  Conversion spaces = c;
  spaces.zeroPad = false;
  putPadded(out, spaces, static_cast<int64_t>(n), [&] { out->put(text, n); });
}

void storeCount(const Output& out, va_list* args) {
  int* target = va_arg(*args, int*);
  if (target != nullptr) *target = static_cast<int>(out.total());
}

// Writes one conversion; false when the output cannot be formatted.
bool putConversion(Output* out, const Conversion& c, va_list* args) {
  switch (*c.conversion) {
    case 'c':
    case 'C':
      putCharacter(out, c, args);
      return true;
    case 's':
    case 'S':
      return putText(out, c, args);
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      putInteger(out, c, args);
      return true;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      putFloat(out, c, va_arg(*args, double));
      return true;
    case 'p':
      putPointer(out, c, args);
      return true;
    case 'n':
      storeCount(*out, args);
      return true;
    case '%':
      return true;  // nothing: the next conversion begins at it
    default:
      out->put(*c.conversion);  // the byte itself, unpadded
      return true;
  }
}

}  // namespace

int64_t writeFormatted(char* dest, size_t size, const char* format, va_list args) {
  va_list pass;
  va_copy(pass, args);
  Output out(dest, size);
  bool ok = true;
  const char* p = format;
  while (ok) {
    FormatItem item;
    p = nextFormatItem(p, &pass, &item);
    if (item.kind == FormatItem::kEnd) break;
    if (item.kind == FormatItem::kText) {
      out.put(item.text, item.length);
      continue;
    }
    if (*item.conversion.conversion == '\0') break;  // a conversion cut short writes nothing
    ok = putConversion(&out, item.conversion, &pass);
  }
  va_end(pass);
  out.finish(size);
  // The runtime counts in an int: a longer output cannot be formatted.
  if (!ok || out.total() > INT32_MAX) return -1;
  return out.total();
}

int64_t measureFixed(int32_t width, int32_t precision, double value) {
  return std::snprintf(nullptr, 0, "%*.*f", width < -INT32_MAX ? -INT32_MAX : width, precision, value);
}

}  // namespace text_internal
